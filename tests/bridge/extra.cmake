# The bridge tests load libPexlow.so as the SCADA system does.
target_link_libraries(${name}_tests PRIVATE pvss_compat dl)
add_dependencies(${name}_tests Pexlow)

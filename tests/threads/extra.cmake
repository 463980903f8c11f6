# The served-in-turn cases call the engine through libPexlow.so and the
# libTavrin.so it links, as a SCADA host does.
target_link_libraries(${name}_tests PRIVATE pvss_compat dl)
add_dependencies(${name}_tests Pexlow)

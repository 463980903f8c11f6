# The programs the terminal tests run inside tmux: one calls a debug-screen
# export of the shared library, as a host program would; the other writes a
# text through the console itself.
add_executable(console_probe ${CMAKE_CURRENT_LIST_DIR}/console_probe.cpp)
target_link_libraries(console_probe PRIVATE Tavrin)
add_executable(console_text_probe ${CMAKE_CURRENT_LIST_DIR}/console_text_probe.cpp)
target_link_libraries(console_text_probe PRIVATE tavrin_core)
add_dependencies(${name}_tests console_probe console_text_probe)

# The program the terminal tests run inside tmux: it calls one debug-screen
# export of the shared library, as a host program would.
add_executable(console_probe ${CMAKE_CURRENT_LIST_DIR}/console_probe.cpp)
target_link_libraries(console_probe PRIVATE Tavrin)
add_dependencies(${name}_tests console_probe)

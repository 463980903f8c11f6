# The SocketCAN transport's rules are reached directly, not through the library.
target_link_libraries(${name}_tests PRIVATE nican_socketcan_rules)
# The program scripts/test-socketcan runs inside its virtual machine.
add_executable(socketcan_check ${CMAKE_CURRENT_LIST_DIR}/socketcan_check.cpp)
target_link_libraries(socketcan_check PRIVATE tavrin_test_support nican_socketcan_rules)

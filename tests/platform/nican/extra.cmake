# The SocketCAN transport's rules are reached directly, not through the library.
target_link_libraries(${name}_tests PRIVATE nican_socketcan_rules)

# These tests share one X display: one at a time, so no window covers another.
set(TEST_PROPERTIES RESOURCE_LOCK x_display)
target_sources(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/lsan_suppressions.cpp)

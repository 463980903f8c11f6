# The graphics example runs as its own process on the tests' X display, one
# test at a time.
set(TEST_PROPERTIES RESOURCE_LOCK x_display)
add_dependencies(${name}_tests tavrin-charts)
target_compile_definitions(${name}_tests PRIVATE
  TAVRIN_CHARTS_PROGRAM="$<TARGET_FILE:tavrin-charts>"
  TAVRIN_EXAMPLE_SYSTEM="${CMAKE_SOURCE_DIR}/examples/sim")

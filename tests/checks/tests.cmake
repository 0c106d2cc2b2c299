# The header of the Firebird client the build compiles against, which the
# test of the connection parameter names reads to find every name it defines.
target_compile_definitions(test_checks PRIVATE
  KORVANE_IBASE_HEADER="${CMAKE_BINARY_DIR}/firebird-include/ibase.h")

# Local time in a zone with summer time: the test reads the zone from TZ, which
# is set here for its process alone (the other tests keep the station's zone).
add_test(NAME platform.LocalTimeInParis
         COMMAND test_platform --gtest_filter=LocalTime.CentralEuropeanSummerAndWinterTime)
set_tests_properties(platform.LocalTimeInParis PROPERTIES LABELS platform
                     ENVIRONMENT TZ=Europe/Paris SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

# Small Windows programs whose version resources VersionResourceWin32_test.cpp
# reads, built beside test_platform: fixture_version_NAME.exe, a program that
# does nothing, with the resource script given (none for "none").
if(WIN32)
  function(korvane_version_fixture name)
    set(dir ${CMAKE_SOURCE_DIR}/tests/platform/fixtures)
    list(TRANSFORM ARGN PREPEND ${dir}/)
    add_executable(fixture_version_${name} ${dir}/VersionFixture.c ${ARGN})
    set_target_properties(fixture_version_${name} PROPERTIES
                          RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:test_platform>)
    add_dependencies(test_platform fixture_version_${name})
  endfunction()
  korvane_version_fixture(none)
  korvane_version_fixture(2_0_11_0 Version_2_0_11_0.rc)
  korvane_version_fixture(10_2_0_315 Version_10_2_0_315.rc)
  korvane_version_fixture(without_fixed_info VersionWithoutFixedInfo.rc)
endif()

# Small programs whose output Process_test.cpp captures, built beside
# test_platform: fixture_capture writes, sleeps and echoes what its arguments
# ask; fixture_signal_state (POSIX) writes the signal state it started with.
function(korvane_process_fixture name source)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/platform/fixtures/${source})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:test_platform>)
  add_dependencies(test_platform ${name})
endfunction()
korvane_process_fixture(fixture_capture CaptureFixture.c)
if(NOT WIN32)
  korvane_process_fixture(fixture_signal_state SignalStateFixture.c)
  # A sanitizer's run-time would install its own handlers in the fixture,
  # which is what the fixture reports on: it is built without one.
  target_compile_options(fixture_signal_state PRIVATE -fno-sanitize=all)
  target_link_options(fixture_signal_state PRIVATE -fno-sanitize=all)
endif()
# The checks' tests capture the same program.
add_dependencies(test_checks fixture_capture)
if(WIN32)
  # ProcessWin32_test.cpp compares the splitting of command lines with the system's.
  target_link_libraries(test_platform PRIVATE shell32)
endif()

# A library that writes its own path to the file KORVANE_TRACE_FILE names when
# it is loaded (fixture_trace.dll, beside test_platform): the loading tests
# plant copies of it where the agent must not take a library from.
if(WIN32)
  add_library(fixture_trace SHARED ${CMAKE_SOURCE_DIR}/tests/platform/fixtures/TraceLibraryFixture.c)
  set_target_properties(fixture_trace PROPERTIES PREFIX ""
                        RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:test_platform>)
  add_dependencies(test_platform fixture_trace)
  add_dependencies(test_delivery fixture_trace)
endif()

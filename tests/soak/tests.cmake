# A simulated week of ticks against the live peers (soak_test.sh): about 75 s,
# twice that under the sanitizers. Its own program and label, so that a run
# can leave it out (ctest -LE soak).
if(WIN32 OR NOT TARGET korvane)
  return()
endif()

add_executable(test_soak ${CMAKE_CURRENT_LIST_DIR}/Soak_test.cpp)
target_link_libraries(test_soak PRIVATE korvane_testkit GTest::gtest_main ${CMAKE_DL_LIBS})
korvane_add_versioned(test_soak)
korvane_script_test(soak.AWeekOfTicks soak_test.sh soak 600 $<TARGET_FILE:test_soak>
                    PROPERTIES SKIP_RETURN_CODE 77)

# The real program without a window: its modes, exit statuses and stop signals.
if(TARGET korvane)
  add_test(NAME program.KorvaneHeadless
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/headless_test.sh $<TARGET_FILE:korvane>)
  set_tests_properties(program.KorvaneHeadless PROPERTIES LABELS program TIMEOUT 120)
endif()

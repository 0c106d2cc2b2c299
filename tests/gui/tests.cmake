# The real program in its window, on a virtual display started by the test.
if(TARGET korvane)
  set(korvane_version
      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
  add_test(NAME gui.KorvaneWindow
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_test.sh $<TARGET_FILE:korvane>
                   ${korvane_version} ${CMAKE_BINARY_DIR}/artifacts)
  set_tests_properties(gui.KorvaneWindow PROPERTIES LABELS gui TIMEOUT 120)
endif()

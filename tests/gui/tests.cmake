# The window tests drive the X11 build of the window on a virtual X display;
# the Windows build's window is tested under Wine by tests/program
# (program.KorvaneWindowWin32).
if(WIN32)
  return()
endif()

# The real program in its window, on a virtual display started by the test.
if(TARGET korvane)
  set(korvane_version
      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
  add_test(NAME gui.KorvaneWindow
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_test.sh $<TARGET_FILE:korvane>
                   $<TARGET_FILE:korvane_view> ${korvane_version} ${CMAKE_BINARY_DIR}/artifacts)
  # The window tests pick display numbers; run them one at a time.
  set_tests_properties(gui.KorvaneWindow PROPERTIES LABELS gui TIMEOUT 120 RESOURCE_LOCK xvfb)
endif()

# The window's controls over the model, driven without a display. The test
# program links the view's sources and the layers itself, as one program: it
# does not go through the window module.
if(TARGET korvane)
  add_executable(test_view ${CMAKE_CURRENT_LIST_DIR}/MainWindow_test.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/WindowImage.cpp
                           ${CMAKE_SOURCE_DIR}/src/app/view/MainWindow.cpp)
  target_include_directories(test_view PRIVATE ${FLTK_INCLUDE_DIR})
  target_link_libraries(test_view PRIVATE korvane_testkit GTest::gtest_main ${FLTK_BASE_LIBRARY}
                                          ${X11_LIBRARIES})
  # Lists measure their text with the display's fonts: they need a display.
  add_test(NAME gui.MainWindowView
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/with_xvfb.sh $<TARGET_FILE:test_view>)
  # Screenshots of the window at each text size are kept under the artifacts.
  set_tests_properties(gui.MainWindowView PROPERTIES LABELS gui TIMEOUT 60 RESOURCE_LOCK xvfb
                       ENVIRONMENT KORVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/artifacts)
endif()

# The virtual display of these tests accepts every client, whoever leaves.
add_test(NAME gui.XvfbAcceptsEveryClient COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/xvfb_test.sh)
set_tests_properties(gui.XvfbAcceptsEveryClient PROPERTIES LABELS gui TIMEOUT 60 RESOURCE_LOCK xvfb)

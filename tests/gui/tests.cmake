# The window tests drive the X11 build of the window on a virtual X display;
# the Windows build's window is tested under Wine by tests/program
# (program.KorvaneWindowWin32).
if(WIN32)
  return()
endif()

# The real program in its window, on a virtual display started by the test.
# The window tests pick display numbers; they run one at a time.
if(TARGET korvane)
  korvane_script_test(gui.KorvaneWindow window_test.sh gui 120 $<TARGET_FILE:korvane>
                      $<TARGET_FILE:korvane_view> ${korvane_version} ${CMAKE_BINARY_DIR}/artifacts
                      PROPERTIES RESOURCE_LOCK xvfb)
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
  # Screenshots of the window at each text size are kept under the artifacts.
  korvane_script_test(gui.MainWindowView with_xvfb.sh gui 60 $<TARGET_FILE:test_view>
                      PROPERTIES RESOURCE_LOCK xvfb
                      ENVIRONMENT KORVANE_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/artifacts)
endif()

# The virtual display of these tests accepts every client, whoever leaves.
korvane_script_test(gui.XvfbAcceptsEveryClient xvfb_test.sh gui 60 PROPERTIES RESOURCE_LOCK xvfb)

# Windows, under Wine: the window module loads into the program, and a renamed
# program, to which the module is not bound, runs without it.
if(WIN32 AND TARGET korvane)
  add_test(NAME program.WindowModuleWin32
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_module_win32_test.sh
                   $<TARGET_FILE:korvane> $<TARGET_FILE:korvane_view> ${CMAKE_BINARY_DIR}/wine)
  set_tests_properties(program.WindowModuleWin32 PROPERTIES LABELS program TIMEOUT 240)

  # korvane.exe --once on a station set up through the Big Brother client's
  # registry keys: the golden status file of checks over hidden and system
  # files, the version of the resource, and the events reported. The station
  # has a Wine prefix of its own, where the client's keys are set.
  set(korvane_version
      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
  add_test(NAME program.KorvaneOnceWin32
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/program_win32_test.sh $<TARGET_FILE:korvane>
                   ${korvane_version} ${CMAKE_BINARY_DIR}/wine-program
                   ${CMAKE_CURRENT_LIST_DIR}/golden)
  set_tests_properties(program.KorvaneOnceWin32 PROPERTIES LABELS program TIMEOUT 240)

  # Where korvane.exe takes the Firebird client from: beside itself, then the
  # registered server's installation, never the folder it is started from.
  add_test(NAME program.LibraryPlacesWin32
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/library_places_win32_test.sh
                   $<TARGET_FILE:korvane> $<TARGET_FILE:fixture_trace>
                   ${CMAKE_BINARY_DIR}/wine-libraries)
  set_tests_properties(program.LibraryPlacesWin32 PROPERTIES LABELS program TIMEOUT 240)

  # korvane.exe in its window on a virtual display: caption, size, minimised
  # start, Go, the close box, and a screenshot. It picks a display number, as
  # the Linux window tests do: one at a time.
  add_test(NAME program.KorvaneWindowWin32
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_win32_test.sh $<TARGET_FILE:korvane>
                   $<TARGET_FILE:korvane_view> ${korvane_version} ${CMAKE_BINARY_DIR}/wine
                   ${CMAKE_BINARY_DIR}/artifacts)
  set_tests_properties(program.KorvaneWindowWin32 PROPERTIES LABELS program TIMEOUT 240
                       RESOURCE_LOCK xvfb)
endif()

# The tests below run the Linux program from shell scripts (signals, /proc,
# ldd); they are not built for Windows.
if(WIN32)
  return()
endif()

# The real program without a window: its modes, exit statuses and stop signals.
if(TARGET korvane)
  add_test(NAME program.KorvaneHeadless
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/headless_test.sh $<TARGET_FILE:korvane>)
  set_tests_properties(program.KorvaneHeadless PROPERTIES LABELS program TIMEOUT 120)
endif()

# The agent without a window maps no window library; a missing or unusable
# window module leaves it running without a window.
if(TARGET korvane)
  add_test(NAME program.NoWindowLibraries
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/no_gui_libs_test.sh $<TARGET_FILE:korvane>
                   $<TARGET_FILE:korvane_view>)
  # It starts a virtual display, as the window tests do.
  set_tests_properties(program.NoWindowLibraries PROPERTIES LABELS program TIMEOUT 120
                       RESOURCE_LOCK xvfb)
endif()

# The agent's own diagnostics: standard error without a logger, log file names
# after the executable was replaced.
if(TARGET korvane)
  add_test(NAME program.KorvaneLogging
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/logging_test.sh $<TARGET_FILE:korvane>)
  set_tests_properties(program.KorvaneLogging PROPERTIES LABELS program TIMEOUT 120)
endif()

# The Firebird client library is loaded by the first database test only.
if(TARGET korvane)
  add_test(NAME program.FirebirdClientOnDemand
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fbclient_on_demand_test.sh $<TARGET_FILE:korvane>)
  set_tests_properties(program.FirebirdClientOnDemand PROPERTIES LABELS program TIMEOUT 120)
endif()

# korvane --once with a configuration service and an SMTP server: the shared
# file comes down, the station's goes up, and every status file reaches both
# the SMTP server and the service.
if(TARGET korvane)
  add_test(NAME program.DeliveryPeers
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/delivery_peers_test.sh $<TARGET_FILE:korvane>)
  set_tests_properties(program.DeliveryPeers PROPERTIES LABELS program TIMEOUT 180
                       SKIP_RETURN_CODE 77)
endif()

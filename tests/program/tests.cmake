# Windows, under Wine.
if(WIN32 AND TARGET korvane)
  # The window module loads into the program, and a renamed program, to which
  # the module is not bound, runs without it.
  korvane_script_test(program.WindowModuleWin32 window_module_win32_test.sh program 240
                      $<TARGET_FILE:korvane> $<TARGET_FILE:korvane_view> ${CMAKE_BINARY_DIR}/wine)

  # korvane.exe --once on a station set up through the Big Brother client's
  # registry keys: the golden status file of checks over hidden and system
  # files, the version of the resource, and the events reported. The station
  # has a Wine prefix of its own, where the client's keys are set.
  korvane_script_test(program.KorvaneOnceWin32 program_win32_test.sh program 240
                      $<TARGET_FILE:korvane> ${korvane_version} ${CMAKE_BINARY_DIR}/wine-program
                      ${CMAKE_CURRENT_LIST_DIR}/golden)

  # The windowed korvane.exe and its console companion korvane.com, typed in
  # a command prompt; the end of the session, with and without the window.
  # The station has a Wine prefix of its own: the session's end reaches every
  # program of a prefix.
  korvane_script_test(program.SessionWin32 session_win32_test.sh program 240
                      $<TARGET_FILE:korvane> $<TARGET_FILE:korvane_console>
                      $<TARGET_FILE:korvane_view> ${korvane_version}
                      ${CMAKE_BINARY_DIR}/wine-session ${CMAKE_OBJDUMP})

  # Where korvane.exe takes the Firebird client from: beside itself, then the
  # registered server's installation, never the folder it is started from.
  korvane_script_test(program.LibraryPlacesWin32 library_places_win32_test.sh program 240
                      $<TARGET_FILE:korvane> $<TARGET_FILE:fixture_trace>
                      ${CMAKE_BINARY_DIR}/wine-libraries)

  # korvane.exe in its window on a virtual display: caption, size, minimised
  # start, Go, the close box, and a screenshot. It picks a display number, as
  # the Linux window tests do: one at a time.
  korvane_script_test(program.KorvaneWindowWin32 window_win32_test.sh program 240
                      $<TARGET_FILE:korvane> $<TARGET_FILE:korvane_view> ${korvane_version}
                      ${CMAKE_BINARY_DIR}/wine ${CMAKE_BINARY_DIR}/artifacts
                      PROPERTIES RESOURCE_LOCK xvfb)
endif()

# The tests below run the Linux program from shell scripts (signals, /proc,
# ldd); they are not built for Windows.
if(WIN32 OR NOT TARGET korvane)
  return()
endif()

# The real program without a window: its modes, exit statuses and stop signals.
korvane_script_test(program.KorvaneHeadless headless_test.sh program 120 $<TARGET_FILE:korvane>)

# --version, --help and --check-config, as administrators and deployment
# tools run them.
korvane_script_test(program.Commands commands_test.sh program 60 $<TARGET_FILE:korvane>
                    ${korvane_version} ${CMAKE_SOURCE_DIR}/demo)

# The dry run: one tick printed on standard output, nothing written.
korvane_script_test(program.DryRun dry_run_test.sh program 60 $<TARGET_FILE:korvane>)

# The agent without a window maps no window library; a missing or unusable
# window module leaves it running without a window. It starts a virtual
# display, as the window tests do.
korvane_script_test(program.NoWindowLibraries no_gui_libs_test.sh program 120
                    $<TARGET_FILE:korvane> $<TARGET_FILE:korvane_view>
                    PROPERTIES RESOURCE_LOCK xvfb)

# The agent's own diagnostics: standard error without a logger, log file names
# after the executable was replaced.
korvane_script_test(program.KorvaneLogging logging_test.sh program 120 $<TARGET_FILE:korvane>)

# The Firebird client library is loaded by the first database test only.
korvane_script_test(program.FirebirdClientOnDemand fbclient_on_demand_test.sh program 120
                    $<TARGET_FILE:korvane>)

# korvane --once with a configuration service and an SMTP server: the shared
# file comes down, the station's goes up, and every status file reaches both
# the SMTP server and the service.
korvane_script_test(program.DeliveryPeers delivery_peers_test.sh program 180 $<TARGET_FILE:korvane>
                    PROPERTIES SKIP_RETURN_CODE 77)

# korvane --once with BBServer naming the Big Brother test server: the status
# and data messages as the server received them, read back with its own
# tools; a name the protocol cannot carry refused; the status files as without
# delivery.
korvane_script_test(program.BBDelivery bb_delivery_test.sh program 60 $<TARGET_FILE:korvane>
                    PROPERTIES SKIP_RETURN_CODE 77)

# No password of the settings in the log, the status files, standard output
# and error, the process list, or the arguments and environment of the
# programs the agent starts (traced with strace), with failing logins.
korvane_script_test(program.Secrets secrets_test.sh program 120 $<TARGET_FILE:korvane>
                    PROPERTIES SKIP_RETURN_CODE 77)

# The status page of the real agent: the page in a headless chromium (its
# screenshot kept), the metrics through promtool and the OpenMetrics parser,
# hostile clients until the next tick, which must come on time. It waits for
# that tick: about 70 s, most of them idle.
korvane_script_test(program.StatusPage status_page_test.sh program 150 $<TARGET_FILE:korvane>
                    ${CMAKE_BINARY_DIR}/artifacts)

# Windows, under Wine: the MSI package of scripts/package-msi.sh, built from
# korvane.exe, korvane.com and korvane_view.dll, installed by msiexec /qn in a
# Wine prefix of the test's own, the installed program run --once to its
# golden status file, upgraded (settings, configurations and logs kept),
# refused when older, replaced by a rebuild of the same version, uninstalled
# (settings, configurations and logs left) and installed elsewhere.
if(WIN32 AND TARGET korvane AND TARGET korvane_view AND TARGET korvane_console)
  korvane_script_test(msi.PackageWin32 msi_win32_test.sh msi 300
                      $<TARGET_FILE_DIR:korvane> ${korvane_version}
                      ${CMAKE_SOURCE_DIR}/tests/program/golden)
endif()

# The version reader of the package, on the version fixtures that
# tests/platform/tests.cmake builds beside test_platform: no Wine needed.
if(WIN32 AND TARGET test_platform)
  korvane_script_test(msi.PeVersion pe_version_test.sh msi 60
                      $<TARGET_FILE:fixture_version_2_0_11_0> $<TARGET_FILE:fixture_version_10_2_0_315>
                      $<TARGET_FILE:fixture_version_none> $<TARGET_FILE:fixture_version_without_fixed_info>)
endif()

# The Debian package built, checked by lintian, then installed, run, upgraded,
# removed and purged in a fresh Debian 12 chroot (debootstrap, as root; the
# minimal system is kept in the build folder's package-test between runs).
if(WIN32 OR NOT TARGET korvane)
  return()
endif()
korvane_script_test(package.Debian deb_test.sh package 900 ${CMAKE_BINARY_DIR} ${korvane_version}
                    ${CMAKE_CURRENT_LIST_DIR}/golden
                    PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK package-test)

# `cmake --install`: the agent and its window module in one program folder
# (the agent finds its module, settings, configurations and logs beside its
# executable), the two commented samples, the man page and the systemd unit.
#
# The defaults are the Debian package's layout under the prefix /usr:
#   lib/korvane/korvane, lib/korvane/korvane_view.so  the program, read-only
#   share/korvane/korvane.ini, share/korvane/AppLogger.xml  the samples
#   share/man/man1/korvane.1                            the manual (French)
#   lib/systemd/system/korvane.service                  the service
# The package's maintainer scripts (packaging/debian) copy the program into the
# station folder, /var/lib/korvane, where it runs and writes. An installation
# that runs the agent where it is installed points both folders at one
# writable folder:
#   cmake --install build --prefix /opt/korvane \
#     -DKORVANE_INSTALL_PROGRAMDIR=. -DKORVANE_INSTALL_SAMPLEDIR=.
# (then copies or renames the samples to what the agent reads, never over an
# administrator's copy).

# Windows has its own installer, built from the build folder's files
# (packaging/windows): nothing here applies to it.
if(WIN32)
  return()
endif()

set(KORVANE_INSTALL_PROGRAMDIR "lib/korvane" CACHE STRING
    "Folder of the agent and its window module, relative to the prefix")
set(KORVANE_INSTALL_SAMPLEDIR "share/korvane" CACHE STRING
    "Folder of the sample korvane.ini and AppLogger.xml, relative to the prefix")

install(TARGETS korvane RUNTIME DESTINATION ${KORVANE_INSTALL_PROGRAMDIR} COMPONENT program)
# The module is a plugin, not a library others link: it goes beside the
# executable, which opens it by its full path.
install(TARGETS korvane_view LIBRARY DESTINATION ${KORVANE_INSTALL_PROGRAMDIR} COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/samples/korvane.ini
              ${CMAKE_SOURCE_DIR}/packaging/samples/AppLogger.xml
        DESTINATION ${KORVANE_INSTALL_SAMPLEDIR} COMPONENT program)

# The manual names the project's version, as --version does.
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/korvane.1.in ${CMAKE_BINARY_DIR}/korvane.1
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/korvane.1 DESTINATION share/man/man1 COMPONENT program)
# Under the prefix: /usr/lib/systemd/system for the prefix /usr, where
# systemd looks for the units of installed packages.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/korvane.service
        DESTINATION lib/systemd/system COMPONENT program)

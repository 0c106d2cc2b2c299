# The agent's executable, and its window as a module loaded at run time
# (src/app/view/ViewModule.h): the agent without a window never maps FLTK or
# the windowing system's libraries.
#
# FLTK: on Windows the CONFIG package that scripts/windows-deps.sh installs
# (target fltk; it draws with GDI); elsewhere FLTK over X11.
if(WIN32)
  find_package(FLTK CONFIG REQUIRED)
  set(KORVANE_FLTK_LIBRARIES fltk)
  set(korvane_view_system win32)
else()
  find_package(FLTK REQUIRED)
  find_package(X11 REQUIRED)
  set(KORVANE_FLTK_LIBRARIES ${FLTK_BASE_LIBRARY} ${X11_LIBRARIES})
  set(korvane_view_system x11)
endif()

# The executable holds the whole agent and exports its symbols, so that the
# module uses the executable's model, logger and clock instead of copies.
# ViewLoader.cpp, the part of view/ that loads the module, is built in.
set(korvane_view_loader ${CMAKE_SOURCE_DIR}/src/app/view/ViewLoader.cpp)
add_executable(korvane ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${korvane_view_loader})
# view/ is the top layer: it sees the whole source tree.
target_include_directories(korvane PRIVATE ${CMAKE_SOURCE_DIR}/src)
# The whole layers, not only what the executable calls itself: the module's
# calls into them must find every symbol it needs when it is loaded.
target_link_libraries(korvane PRIVATE korvane_app)
set_target_properties(korvane PROPERTIES ENABLE_EXPORTS ON
                                         RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(WIN32)
  # A windowed program: started by Explorer or at logon it shows no console
  # window; its command modes join the console they were typed in.
  target_link_options(korvane PRIVATE -mwindows)
  # A Windows program exports only what it marks, unless told to export all;
  # the linker then also writes the import library the module links. The
  # compiler's run-time is left out: the module links its own copy, and two
  # sources of one symbol would clash there.
  target_link_options(korvane PRIVATE -Wl,--export-all-symbols
                      -Wl,--exclude-libs,libgcc.a:libgcc_eh.a:libstdc++.a:libwinpthread.a)
endif()
korvane_add_versioned(korvane)
# The program file the window module is bound to by name (ViewLoader.cpp):
# on Windows the executable whose import library the module links; elsewhere
# none, the module binding to whichever program loads it.
if(WIN32)
  target_compile_definitions(korvane PRIVATE KORVANE_VIEW_HOST="$<TARGET_FILE_NAME:korvane>")
else()
  target_compile_definitions(korvane PRIVATE KORVANE_VIEW_HOST="")
endif()

# The window module, beside the executable: korvane_view.so (korvane_view.dll
# on Windows). It links FLTK and nothing of ours. Here every symbol of the agent
# it uses is left undefined and resolved against the executable when it is
# loaded; a Windows DLL cannot leave them undefined, so there it links the
# executable's import library, which names korvane.exe as their source.
# The probe of the display is the windowing system's own (view/x11, view/win32).
file(GLOB korvane_view_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/view/*.cpp
     ${CMAKE_SOURCE_DIR}/src/app/view/${korvane_view_system}/*.cpp)
list(REMOVE_ITEM korvane_view_srcs ${korvane_view_loader})
add_library(korvane_view MODULE ${korvane_view_srcs})
target_include_directories(korvane_view PRIVATE
  ${CMAKE_SOURCE_DIR}/src $<TARGET_PROPERTY:PkgConfig::PUGIXML,INTERFACE_INCLUDE_DIRECTORIES>)
# The toolkit's headers are not ours to warn about (outside /usr/include too).
target_include_directories(korvane_view SYSTEM PRIVATE ${FLTK_INCLUDE_DIR} ${X11_INCLUDE_DIR})
target_link_libraries(korvane_view PRIVATE ${KORVANE_FLTK_LIBRARIES})
if(WIN32)
  target_link_libraries(korvane_view PRIVATE korvane)
endif()
set_target_properties(korvane_view PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Building the agent builds its window. On Windows the module is built after
# the executable whose import library it links: build both (all) there.
if(NOT WIN32)
  add_dependencies(korvane korvane_view)
endif()

# korvane.com beside korvane.exe: the console program that a command prompt
# waits for, which runs the windowed program and gives back its output and its
# exit status (src/platform/win32/ConsoleCompanion.cpp). Building the agent
# builds it.
if(WIN32)
  add_executable(korvane_console ${CMAKE_SOURCE_DIR}/src/platform/win32/ConsoleCompanion.cpp)
  set_target_properties(korvane_console PROPERTIES OUTPUT_NAME korvane SUFFIX ".com"
                                                   RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  korvane_add_versioned(korvane_console)
  add_dependencies(korvane korvane_console)
endif()

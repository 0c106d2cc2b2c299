# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (packages in
# scripts/windows-packages.txt). scripts/build-windows.sh passes this file as
# CMAKE_TOOLCHAIN_FILE together with KORVANE_WIN_DEPS_PREFIX, the folder where
# scripts/windows-deps.sh installed pugixml, FLTK and GoogleTest built for
# Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: the win32 model's libstdc++ has no std::thread,
# std::mutex or std::condition_variable.
set(korvane_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${korvane_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${korvane_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${korvane_mingw}-windres)

# Libraries, headers and CMake packages come from the MinGW sysroot and the
# dependency prefix only, never from the build machine; programs run on it.
if(NOT KORVANE_WIN_DEPS_PREFIX AND DEFINED ENV{KORVANE_WIN_DEPS_PREFIX})
  set(KORVANE_WIN_DEPS_PREFIX "$ENV{KORVANE_WIN_DEPS_PREFIX}")
endif()
# try_compile() projects read this file again: hand them the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVANE_WIN_DEPS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${korvane_mingw})
if(KORVANE_WIN_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${KORVANE_WIN_DEPS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's .pc files and none of the build machine's.
if(KORVANE_WIN_DEPS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${KORVANE_WIN_DEPS_PREFIX}/lib/pkgconfig")
else()
  set(ENV{PKG_CONFIG_LIBDIR} "")
endif()
unset(ENV{PKG_CONFIG_PATH})

# The GCC runtime, libstdc++ and winpthread are linked statically, so that a
# program or DLL needs no MinGW DLL beside it, only DLLs Windows itself has.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()

# Windows programs built here run under Wine, in a private prefix of the build
# folder: add_test(), gtest_discover_tests() and try_run() go through it.
get_filename_component(korvane_wine_run "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh"
                       ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR bash "${korvane_wine_run}")

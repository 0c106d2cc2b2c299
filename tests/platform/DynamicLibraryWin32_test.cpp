// What loading a library means on Windows beyond the common contract
// (DynamicLibrary_test.cpp): the DLL form of a module's name, paths written
// with "/", and the system's reason for a failure.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/DynamicLibrary.h"

namespace korvane::platform {
namespace {

TEST(DynamicLibraryWin32, ModuleFileNameIsTheDllForm) {
  EXPECT_EQ(ModuleFileName("korvane_view"), "korvane_view.dll");
}

// A DLL's name carries no interface version.
TEST(DynamicLibraryWin32, SystemLibraryFileNameIsTheDllName) {
  EXPECT_EQ(SystemLibraryFileName("fbclient", "2"), "fbclient.dll");
  EXPECT_TRUE(DynamicLibrary(SystemLibraryFileName("kernel32", "")).IsOpen());
}

// The loader reads "\" only; a path written with "/" (as a configuration may
// hold it) is the same library.
TEST(DynamicLibraryWin32, PathsWithForwardSlashesLoad) {
  char system[MAX_PATH] = {};
  ASSERT_GT(::GetSystemDirectoryA(system, MAX_PATH), 0u);
  std::string path = std::string(system) + "\\msvcrt.dll";
  for (char& c : path)
    if (c == '\\') c = '/';
  DynamicLibrary lib(path);
  ASSERT_TRUE(lib.IsOpen()) << path << ": " << lib.Error();
  EXPECT_NE(lib.Symbol("cos"), nullptr) << lib.Error();
}

// The reason names what failed, then gives the system's own text for it.
TEST(DynamicLibraryWin32, ReasonsNameTheLibraryOrSymbolAndGiveTheSystemsText) {
  DynamicLibrary missing("no_such_library_here.dll");
  ASSERT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.Error().rfind("no_such_library_here.dll: ", 0), 0u) << missing.Error();
  EXPECT_GT(missing.Error().size(), std::string("no_such_library_here.dll: ").size());

  DynamicLibrary lib("msvcrt.dll");
  ASSERT_TRUE(lib.IsOpen()) << lib.Error();
  EXPECT_EQ(lib.Symbol("no_such_function_here"), nullptr);
  EXPECT_EQ(lib.Error().rfind("symbole absent: no_such_function_here: ", 0), 0u) << lib.Error();
  // A symbol name cut at a NUL would be another symbol.
  EXPECT_EQ(lib.Symbol(std::string("cos") + std::string(1, '\0') + "x"), nullptr);
}

}  // namespace
}  // namespace korvane::platform

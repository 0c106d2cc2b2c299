#include <gtest/gtest.h>

#include "platform/DynamicLibrary.h"

namespace korvane::platform {
namespace {

TEST(DynamicLibraryTest, ModuleFileNameIsTheSystemsForm) {
  EXPECT_EQ(ModuleFileName("korvane_view"), "korvane_view.so");
}

// The name the system's loader knows an installed library by: "lib", the base
// name, ".so." and the interface's major version.
TEST(DynamicLibraryTest, SystemLibraryFileNameCarriesTheMajorVersion) {
  EXPECT_EQ(SystemLibraryFileName("fbclient", "2"), "libfbclient.so.2");
  EXPECT_EQ(SystemLibraryFileName("c", "6"), "libc.so.6");
  // The loader finds a library by that name (the C library is always there).
  EXPECT_TRUE(DynamicLibrary().Open(SystemLibraryFileName("c", "6")).Ok());
}

}  // namespace
}  // namespace korvane::platform

#include <gtest/gtest.h>

#include "platform/DynamicLibrary.h"

namespace korvane::platform {
namespace {

TEST(DynamicLibraryTest, ModuleFileNameIsTheSystemsForm) {
  EXPECT_EQ(ModuleFileName("korvane_view"), "korvane_view.so");
}

}  // namespace
}  // namespace korvane::platform

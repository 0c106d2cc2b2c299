#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/SystemText.h"

namespace korvane::platform {
namespace {

// The system's text here is UTF-8: files for people and the command line.
TEST(SystemTextPosix, TheSystemsTextIsUtf8) {
  EXPECT_EQ(ToSystemCodePage("D\xE9j\xE0 \x80"), "D\xC3\xA9j\xC3\xA0 \xE2\x82\xAC");
  EXPECT_EQ(FromSystemCodePage("D\xC3\xA9j\xC3\xA0 \xE2\x82\xAC"), "D\xE9j\xE0 \x80");
  EXPECT_EQ(ToSystemCodePage("plain"), "plain");
}

TEST(SystemTextPosix, CurrentDirectoryIsTheProcesss) {
  char buf[4096];
  ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(CurrentDirectory(), buf);  // an ASCII build path
}

}  // namespace
}  // namespace korvane::platform

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/SystemText.h"

namespace korvane::platform {
namespace {

// The system's text is the ANSI code page: on the agent's western stations
// Windows-1252 itself, where the agent's text passes unchanged.
TEST(SystemTextWin32, TheAnsiCodePageOfAWesternStationIsTheAgentsOwn) {
  if (::GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << ::GetACP();
  const std::string text = "D\xE9j\xE0 \x80 \xFF";
  EXPECT_EQ(ToSystemCodePage(text), text);
  EXPECT_EQ(FromSystemCodePage(text), text);
}

TEST(SystemTextWin32, CurrentDirectoryIsTheProcesss) {
  char buf[MAX_PATH + 1] = {};
  ASSERT_GT(::GetCurrentDirectoryA(sizeof buf, buf), 0u);
  EXPECT_EQ(CurrentDirectory(), buf);
  EXPECT_EQ(CurrentDirectory()[1], ':');
}

}  // namespace
}  // namespace korvane::platform

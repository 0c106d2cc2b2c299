/*
 * Tests for the filter that makes peer text printable: CR, LF and tab become spaces, other bytes
 * below 32 and byte 127 become \xNN escapes, and bytes from 128 up pass through unchanged.
 */
#include "base/PeerText.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(PeerText, LineBreaksAndTabsBecomeBlanksOtherControlsVisibleEscapes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text é €", "plain text é €"},
      {"-ERR no\r\n2026-12-16 [005] forged", "-ERR no  2026-12-16 [005] forged"},
      {"a\tb\nc\rd", "a b c d"},
      {"\x1B[2J\x1B]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7F", "del\\x7F"},
      {"\x80\x9B\xFF", "\x80\x9B\xFF"},  // Windows-1252 characters, kept
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PeerText(c.in), c.out) << c.in;
}

TEST(PeerText, ControlCharactersAreTheBytesBelow32AndDel) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // Every byte value is tried, so bytes 128 to 255 must not count as control characters even
    // where char is signed.
    EXPECT_EQ(IsControlCharacter(c), b < 32 || b == 127) << b;
  }
  EXPECT_TRUE(HasControlCharacter(std::string("name\0", 5)));
  EXPECT_TRUE(HasControlCharacter("a\r\nX-A: 1"));
  EXPECT_FALSE(HasControlCharacter("disque é€"));
}

}  // namespace
}  // namespace korvane

/*
 * Tests for the text helpers: case mapping and conversion under the Windows-1252 code page, strict
 * UTF-8 decoding, UTF-16 to UTF-8 in either byte order, the name=value rules of the string list,
 * whole-number parsing with its error message, and line splitting.
 */
#include <gtest/gtest.h>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/StringList.h"
#include "base/Win1252.h"

namespace korvane {
namespace {

TEST(Win1252, UpperCaseFollowsTheCodePage) {
  // ß, µ and ÷ have no other-case form in the code page, so they stay as they are.
  EXPECT_EQ(UpperCase("abc é à ç ÿ œ š ž ß µ ÷"), "ABC É À Ç Ÿ Œ Š Ž ß µ ÷");
  EXPECT_EQ(LowerCase("É Ÿ Œ"), "é ÿ œ");
  EXPECT_TRUE(SameText("Noël", "NOËL"));
}

TEST(Win1252, ConvertsAtTheEdges) {
  const std::string utf8 = reinterpret_cast<const char*>(u8"Noël € œ");
  EXPECT_EQ(Utf8ToWin1252(utf8), "Noël € œ");
  EXPECT_EQ(Win1252ToUtf8("Noël € œ"), utf8);
  // A character with no place in the code page becomes a single question mark.
  EXPECT_EQ(Utf8ToWin1252(reinterpret_cast<const char*>(u8"\u4e2d")), "?");
}

TEST(Win1252, IsAsciiMeansEveryByteBelow0x80) {
  EXPECT_TRUE(IsAscii(""));
  EXPECT_TRUE(IsAscii(std::string("a\x7F\0b", 4)));
  EXPECT_FALSE(IsAscii("R\xE9seau"));
  EXPECT_FALSE(IsAscii("\x80"));
}

TEST(Win1252, NextCodePointReadsOnlyWellFormedUtf8) {
  struct Case {
    std::string text;
    uint32_t cp;  // 0: not UTF-8
    size_t length;
  } cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xC0\xAF", 0, 0},          // overlong "/"
      {"\xE0\x80\xAF", 0, 0},      // overlong "/"
      {"\xF0\x80\x80\xAF", 0, 0},  // overlong "/"
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\x80", 0, 0},
      {"\xC3", 0, 0},  // cut short
      {"\xC3(", 0, 0},
  };
  for (const auto& c : cases) {
    size_t pos = 0;
    uint32_t cp = 0;
    // On failure pos stays at 0; on success it moves past the whole sequence.
    EXPECT_EQ(NextCodePoint(c.text, pos, cp), c.cp != 0) << c.text;
    EXPECT_EQ(pos, c.length) << c.text;
    if (c.cp != 0) {
      EXPECT_EQ(cp, c.cp) << c.text;
    }
  }
  // Each byte that starts no valid sequence becomes its own '?', so the two-byte overlong form
  // gives two and the cut-short lead byte one more.
  EXPECT_EQ(Utf8ToWin1252("a\xC0\xAF"
                          "b\xC3"),
            "a??b?");
}

TEST(Win1252, Utf16ToUtf8ReadsBothByteOrders) {
  std::string out;
  // The last four bytes are a surrogate pair and must come out as one four-byte UTF-8 sequence.
  ASSERT_TRUE(Utf16ToUtf8(std::string("<\0\xE9\0\xAC\x20=\xD8\x00\xDE", 10), false, out));
  EXPECT_EQ(out, "<\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  ASSERT_TRUE(Utf16ToUtf8(std::string("\0<\0\xE9", 4), true, out));
  EXPECT_EQ(out, "<\xC3\xA9");
  EXPECT_FALSE(Utf16ToUtf8("abc", false, out));                       // odd length
  EXPECT_FALSE(Utf16ToUtf8(std::string("\x00\xD8", 2), false, out));  // high surrogate alone
  EXPECT_FALSE(Utf16ToUtf8(std::string("\x00\xDC"
                                       "a\0",
                                       4),
                           false, out));  // low surrogate first
}

TEST(StringList, NameValueRules) {
  TStringList l;
  l.SetValue("Disk", "a");
  // Names compare without regard to case, and SetValue rewrites the whole line, so the stored name
  // is the one given last.
  l.SetValue("DISK", "b");  // same name: replaced
  l.Add("2024-12-25=Noël");
  l.Add("2024-12-25=Double");  // appended: a look-up finds the first
  l.Add("no separator");
  EXPECT_EQ(l.Count(), 4u);
  EXPECT_EQ(l[0], "DISK=b");
  EXPECT_EQ(l.Value("disk"), "b");
  EXPECT_EQ(l.Value("2024-12-25"), "Noël");
  EXPECT_EQ(l.Value("absent"), "");
  // A line without '=' has no name, so IndexOfName never finds it.
  EXPECT_EQ(l.IndexOfName("no separator"), -1);
  l.Insert(0, "head=1");
  EXPECT_EQ(l.IndexOfName("disk"), 1);
  l.SetValue("a=b", "x");  // a name holding "=" is never found again
  l.SetValue("a=b", "y");
  // Each SetValue with a name that holds '=' appends a new line, so the count goes from 5 to 7.
  EXPECT_EQ(l.Count(), 7u);
  EXPECT_EQ(l.Text().substr(0, 8), "head=1\r\n");
}

TEST(Convert, WholeNumbers) {
  EXPECT_EQ(StrToInt("42"), 42);
  EXPECT_EQ(StrToInt("-1"), -1);
  EXPECT_EQ(StrToInt(" +7"), 7);
  EXPECT_EQ(StrToInt("$FF"), 255);
  for (const char* bad : {"", "1.5", "abc", "12 ", "99999999999"})
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  try {
    StrToInt("x");
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EConvertError");
    // The error carries its class name and a message that quotes the input.
    EXPECT_EQ(e.Message(), "'x' n'est pas une valeur entière correcte");
  }
}

TEST(TStringListLines, EveryKindOfLineBreakEndsALine) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(TStringList::FromLines("a\r\nb\nc\rd").Items(), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(TStringList::FromLines("a\r\n\r\nb\r\n").Items(), (Lines{"a", "", "b"}));
  // LF then CR makes two breaks, ending "a" and then an empty line; a final break adds no further
  // line.
  EXPECT_EQ(TStringList::FromLines("a\n\r").Items(), (Lines{"a", ""}));
  EXPECT_EQ(TStringList::FromLines("").Items(), Lines{});
}

}  // namespace
}  // namespace korvane

#include <gtest/gtest.h>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/StringList.h"
#include "base/Win1252.h"

namespace korvane {
namespace {

TEST(Win1252, UpperCaseFollowsTheCodePage) {
  EXPECT_EQ(UpperCase("abc é à ç ÿ œ š ž ß µ ÷"), "ABC É À Ç Ÿ Œ Š Ž ß µ ÷");
  EXPECT_EQ(LowerCase("É Ÿ Œ"), "é ÿ œ");
  EXPECT_TRUE(SameText("Noël", "NOËL"));
}

TEST(Win1252, ConvertsAtTheEdges) {
  const std::string utf8 = reinterpret_cast<const char*>(u8"Noël € œ");
  EXPECT_EQ(Utf8ToWin1252(utf8), "Noël € œ");
  EXPECT_EQ(Win1252ToUtf8("Noël € œ"), utf8);
  EXPECT_EQ(Utf8ToWin1252(reinterpret_cast<const char*>(u8"\u4e2d")), "?");
}

TEST(Win1252, IsAsciiMeansEveryByteBelow0x80) {
  EXPECT_TRUE(IsAscii(""));
  EXPECT_TRUE(IsAscii(std::string("a\x7F\0b", 4)));
  EXPECT_FALSE(IsAscii("R\xE9seau"));
  EXPECT_FALSE(IsAscii("\x80"));
}

TEST(StringList, NameValueRules) {
  TStringList l;
  l.SetValue("Disk", "a");
  l.SetValue("DISK", "b");  // same name: replaced
  l.Add("2024-12-25=Noël");
  l.Add("2024-12-25=Double");  // appended: a look-up finds the first
  l.Add("no separator");
  EXPECT_EQ(l.Count(), 4u);
  EXPECT_EQ(l[0], "DISK=b");
  EXPECT_EQ(l.Value("disk"), "b");
  EXPECT_EQ(l.Value("2024-12-25"), "Noël");
  EXPECT_EQ(l.Value("absent"), "");
  EXPECT_EQ(l.IndexOfName("no separator"), -1);
  l.Insert(0, "head=1");
  EXPECT_EQ(l.IndexOfName("disk"), 1);
  l.SetValue("a=b", "x");  // a name holding "=" is never found again
  l.SetValue("a=b", "y");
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
    EXPECT_EQ(e.Message(), "'x' n'est pas une valeur entière correcte");
  }
}

}  // namespace
}  // namespace korvane

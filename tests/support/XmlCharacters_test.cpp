/*
 * Tests the character-class helpers used when reading XML. These decide which code points may
 * start or continue a name and which may appear in a document at all. Others give digit values and
 * recognise blanks, version numbers, encoding names and predefined entity names. The search for
 * the first forbidden character in UTF-8 text reports a French reason and the byte offset where
 * the bad character or sequence starts.
 */
#include "support/XmlCharacters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace korvane::xml {
namespace {

// Digits, '-', '.' and a few marks may continue a name but never start one.
TEST(XmlCharactersTest, NameCharactersByTheirRanges) {
  const struct {
    uint32_t Cp;
    bool Start, Char;
  } cases[] = {
      {'A', true, true},    {'z', true, true},      {'_', true, true},     {':', true, true},
      {'0', false, true},   {'-', false, true},     {'.', false, true},    {0xB7, false, true},
      {0x300, false, true}, {0x203F, false, true},  {0xC0, true, true},    {0xD7, false, false},
      {0xF7, false, false}, {0x37E, false, false},  {0x10000, true, true}, {0xF0000, false, false},
      {' ', false, false},  {'<', false, false},    {0, false, false},     {0x2000, false, false},
      {0x200C, true, true}, {0x3000, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNameStart(c.Cp), c.Start) << std::hex << c.Cp;
    EXPECT_EQ(IsNameChar(c.Cp), c.Char) << std::hex << c.Cp;
  }
}

// The cases sit on both sides of each boundary, with the last allowed value and the first refused
// one both listed.
TEST(XmlCharactersTest, DocumentCharacters) {
  const struct {
    uint32_t Cp;
    bool Allowed;
  } cases[] = {
      {0x9, true},      {0xA, true},       {0xD, true},     {0x20, true},    {0x0, false},
      {0x1, false},     {0x1F, false},     {0xD7FF, true},  {0xD800, false}, {0xDFFF, false},
      {0xE000, true},   {0xFFFD, true},    {0xFFFE, false}, {0xFFFF, false}, {0x10000, true},
      {0x10FFFF, true}, {0x110000, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsXmlChar(c.Cp), c.Allowed) << std::hex << c.Cp;
}

TEST(XmlCharactersTest, DigitsSpacesAndWords) {
  EXPECT_EQ(DigitValue('7', false), 7);
  EXPECT_EQ(DigitValue('a', false), -1);
  // Letters count as digits only when the second argument is true, and then in either case.
  EXPECT_EQ(DigitValue('a', true), 10);
  EXPECT_EQ(DigitValue('F', true), 15);
  EXPECT_EQ(DigitValue('g', true), -1);
  for (const char c : {' ', '\t', '\r', '\n'}) EXPECT_TRUE(IsSpace(c)) << int(c);
  for (const char c : {'\v', '\f', 'a', '\0'}) EXPECT_FALSE(IsSpace(c)) << int(c);
  for (const char* v : {"1.0", "1.1", "1.10"}) EXPECT_TRUE(IsVersionNumber(v)) << v;
  // A version must be "1." followed by at least one digit.
  for (const char* v : {"1.", "1", "2.0", "1.x", ""}) EXPECT_FALSE(IsVersionNumber(v)) << v;
  for (const char* e : {"UTF-8", "windows-1252", "ISO_8859.1", "a"})
    EXPECT_TRUE(IsEncodingName(e)) << e;
  // An encoding name must start with a letter and hold no blank or non-ASCII byte.
  for (const char* e : {"", "8bit", "-x", "utf 8", "é"}) EXPECT_FALSE(IsEncodingName(e)) << e;
  for (const char* n : {"lt", "gt", "amp", "apos", "quot"}) EXPECT_TRUE(IsPredefinedEntity(n)) << n;
  // Entity names are matched case-sensitively and only in full.
  for (const char* n : {"LT", "nbsp", "", "ampx"}) EXPECT_FALSE(IsPredefinedEntity(n)) << n;
}

TEST(XmlCharactersTest, FirstForbiddenCharacterSaysWhatAndWhere) {
  const struct {
    std::string Text;
    std::string Reason;  // empty: none
    size_t Offset;
  } cases[] = {
      {"<a>\xC3\xA9</a>", "", 0},
      {"", "", 0},
      {std::string("<a>\0</a>", 8), "caractère interdit U+0000", 3},
      {"ab\x01", "caractère interdit U+0001", 2},
      {"\xC3\xA9\xEF\xBF\xBE", "caractère interdit U+FFFE", 2},
      {"ab\xC3", "séquence UTF-8 incorrecte", 2},
      {"a\xED\xA0\x80", "séquence UTF-8 incorrecte", 1},
      {"a\xFF", "séquence UTF-8 incorrecte", 1},
  };
  // Offsets count bytes: after the two-byte "é" the refused character starts at 2. An incomplete
  // sequence such as "ab\xC3" is reported at its first byte, 2.
  for (const auto& c : cases) {
    const std::optional<XmlFault> fault = FirstForbiddenCharacter(c.Text);
    if (c.Reason.empty()) {
      EXPECT_FALSE(fault) << c.Text;
      continue;
    }
    ASSERT_TRUE(fault) << c.Text;
    EXPECT_EQ(fault->reason, c.Reason) << c.Text;
    EXPECT_EQ(fault->offset, c.Offset) << c.Text;
  }
}

}  // namespace
}  // namespace korvane::xml

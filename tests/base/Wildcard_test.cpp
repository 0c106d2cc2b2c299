/*
 * Tests for the wildcard matcher: a table of chosen patterns across letter case and the two
 * meanings of '?', long patterns that cross 64-position words, and a random comparison against a
 * plain dynamic-programming matcher. Each case builds a TWildcard from a pattern, a case rule and
 * a question-mark rule, then calls Matches on one text.
 */
#include "base/Wildcard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

using Case = TWildcard::Case;
using Mark = TWildcard::QuestionMark;

struct Row {
  const char* Pattern;
  const char* Text;
  Case LetterCase;
  Mark QuestionMark;
  bool Matches;
};

TEST(WildcardTest, Table) {
  const Row rows[] = {
      {"*.log", "a.log", Case::Blind, Mark::AnyChar, true},
      {"*.log", "a.log.old", Case::Blind, Mark::AnyChar, false},
      {"*.log", ".log", Case::Blind, Mark::AnyChar, true},
      {"?.log", "ab.log", Case::Blind, Mark::AnyChar, false},
      {"app?.log", "app1.log", Case::Blind, Mark::AnyChar, true},
      {"app?.log", "app.log", Case::Blind, Mark::AnyChar, false},
      {"*a*b", "xaybzab", Case::Blind, Mark::AnyChar, true},
      {"*a*b", "xaybza", Case::Blind, Mark::AnyChar, false},
      {"a**c", "ac", Case::Blind, Mark::AnyChar, true},
      {"*", "", Case::Exact, Mark::Literal, true},
      {"", "", Case::Exact, Mark::Literal, true},
      {"", "a", Case::Exact, Mark::Literal, false},
      {"a", "", Case::Exact, Mark::Literal, false},
      {"?", "", Case::Blind, Mark::AnyChar, false},
      {"*?", "", Case::Blind, Mark::AnyChar, false},
      {"*?*", "x", Case::Blind, Mark::AnyChar, true},
      // Letter case: blind by the Windows-1252 rules, or exact.
      {"APP.LOG", "app.log", Case::Blind, Mark::AnyChar, true},
      {"APP.LOG", "app.log", Case::Exact, Mark::AnyChar, false},
      {"donn\xE9"
       "es.*",
       "DONN\xC9"
       "ES.CSV",
       Case::Blind, Mark::AnyChar, true},
      {"\x9C"
       "uvre",
       "\x8C"
       "UVRE",
       Case::Blind, Mark::AnyChar, true},
      {"\x9C"
       "uvre",
       "\x8C"
       "uvre",
       Case::Exact, Mark::AnyChar, false},
      // "?" for one character, or for itself.
      {"a?c", "abc", Case::Exact, Mark::AnyChar, true},
      {"a?c", "abc", Case::Exact, Mark::Literal, false},
      {"a?c", "a?c", Case::Exact, Mark::Literal, true},
      {"10.*", "110.1.2.3", Case::Exact, Mark::Literal, false},
      {"*.1.*.3", "10.1.2.3", Case::Exact, Mark::Literal, true},
      {"c*g.ex*e", "config.examples", Case::Exact, Mark::Literal, false},
      // Bytes of every value stand for themselves, NUL and 0xFF included.
      {"a\xFF*", "a\xFF\x01", Case::Exact, Mark::Literal, true},
  };
  // '*' takes any run, the empty one included, so "*.log" accepts ".log" and "a**c" accepts "ac";
  // the whole text must be covered, so "*.log" refuses "a.log.old".
  for (const Row& r : rows)
    EXPECT_EQ(TWildcard(r.Pattern, r.LetterCase, r.QuestionMark).Matches(r.Text), r.Matches)
        << r.Pattern << " / " << r.Text;
  // The pattern is built with an explicit length, so the embedded NUL is an ordinary byte that
  // must match itself.
  EXPECT_TRUE(TWildcard(std::string("a\0b", 3), Case::Exact, Mark::Literal)
                  .Matches(std::string("a\0b", 3)));
  EXPECT_FALSE(TWildcard(std::string("a\0b", 3), Case::Exact, Mark::Literal).Matches("a b"));
}

// Patterns past one word (64 positions) and past the four kept on the stack.
TEST(WildcardTest, LongPatterns) {
  // The lengths sit on either side of 64 and 256 positions; each pass tries the exact text, one
  // character too many or too few, and '*' at either end.
  for (const size_t n : {63u, 64u, 65u, 200u, 255u, 256u, 600u}) {
    const std::string text(n, 'x');
    EXPECT_TRUE(TWildcard(text, Case::Exact, Mark::Literal).Matches(text)) << n;
    EXPECT_FALSE(TWildcard(text, Case::Exact, Mark::Literal).Matches(text + "x")) << n;
    EXPECT_FALSE(TWildcard(text, Case::Exact, Mark::Literal).Matches(text.substr(1))) << n;
    EXPECT_TRUE(TWildcard(text + "*", Case::Exact, Mark::Literal).Matches(text + "yz")) << n;
    EXPECT_TRUE(TWildcard("*" + text, Case::Exact, Mark::Literal).Matches("yz" + text)) << n;
    EXPECT_TRUE(TWildcard(std::string(n, '?'), Case::Exact, Mark::AnyChar).Matches(text)) << n;
    std::string starred;
    // n copies of "*x" match 2n x's, since each star can take one extra x; adding 'y' must fail
    // because the text holds none.
    for (size_t i = 0; i < n; ++i) starred += "*x";
    EXPECT_TRUE(TWildcard(starred, Case::Exact, Mark::Literal).Matches(text + text)) << n;
    EXPECT_FALSE(TWildcard(starred + "y", Case::Exact, Mark::Literal).Matches(text + text)) << n;
  }
}

// The same answer as the plain definition, over many small patterns and
// texts of a few letters.
bool Reference(const std::string& p, const std::string& t, bool anyChar) {
  // m[i][j] holds whether the first i pattern characters match the first j text characters; only
  // m[0][0] is true in row 0.
  std::vector<std::vector<bool>> m(p.size() + 1, std::vector<bool>(t.size() + 1, false));
  m[0][0] = true;
  for (size_t i = 1; i <= p.size(); ++i)
    for (size_t j = 0; j <= t.size(); ++j) {
      // A star matches nothing, using the row above, or one more text character while staying on
      // the star, using the column to the left.
      if (p[i - 1] == '*')
        m[i][j] = m[i - 1][j] || (j > 0 && m[i][j - 1]);
      else
        m[i][j] =
            j > 0 && m[i - 1][j - 1] && (p[i - 1] == t[j - 1] || (anyChar && p[i - 1] == '?'));
    }
  return m[p.size()][t.size()];
}

TEST(WildcardTest, AgreesWithTheDefinition) {
  // A fixed seed draws the same 20000 cases on every run, so a failure can be repeated.
  std::mt19937 random(18);
  const std::string letters = "ab*?";
  for (int round = 0; round < 20000; ++round) {
    std::string p, t;
    for (size_t n = random() % 9; n > 0; --n) p += letters[random() % 4];
    // Texts take only 'a', 'b' and '*', so a literal '?' in a pattern never finds its byte, while
    // '*' can appear in a text as a plain character.
    for (size_t n = random() % 12; n > 0; --n) t += letters[random() % 3];
    // The same pattern after 70 plain characters takes more than one word.
    const std::string pad(70, 'c');
    for (const Mark mark : {Mark::AnyChar, Mark::Literal}) {
      const bool expected = Reference(p, t, mark == Mark::AnyChar);
      ASSERT_EQ(TWildcard(p, Case::Exact, mark).Matches(t), expected) << p << " / " << t;
      ASSERT_EQ(TWildcard(pad + p, Case::Exact, mark).Matches(pad + t), expected)
          << p << " / " << t;
    }
  }
}

}  // namespace
}  // namespace korvane

/*
 * Checks that TFileMask matches a whole name: * takes any run of characters, even none, and ?
 * takes exactly one. Other letters compare without regard to case, accented ones included. An
 * empty mask matches nothing here, and *.* matches a name with no dot.
 */
#include "checks/files/FileMask.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(FileMask, WildcardsAndCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.log", "a.log", true},
      {"*.log", "a.log.old", false},
      {"*.log", ".log", true},
      {"?.log", "ab.log", false},
      {"app?.log", "app1.log", true},
      {"app?.log", "app.log", false},
      {"*a*b", "xaybzab", true},
      {"*a*b", "xaybza", false},
      {"a*b*c", "abbbc", true},
      {"a**c", "ac", true},
      {"*", "", true},
      {"", "a", false},
      {"*.*", "README", true},
      {"*.*x", "README", false},
      {"APP.LOG", "app.log", true},
      {"données.*", "DONNÉES.CSV", true},
      {"œuvre", "ŒUVRE", true},
      {"a?c", "abd", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TFileMask(c.mask).Matches(c.name), c.matches) << c.mask << " / " << c.name;
}

}  // namespace
}  // namespace korvane

/*
 * Tests file-mask expansion. Placeholders between question marks give the program name, the
 * station name, the date, formatted date parts or a command-line value. The expansion also reports
 * the next moment a date part would change, or kNeverChanges when the mask has no date part. The
 * fixture fixes the clock, the station and the program path and arguments, and restores the path
 * and arguments afterwards. Invalid templates raise an error that quotes the mask.
 */
#include "support/Global_File.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeStation.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "support/Application.h"
#include "support/Global_Utils.h"

namespace korvane {
namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime({y, mo, d, h, mi, s, ms});
}

// Station PC042, program Korvane.exe, 5 March 2024 at 14:07:09.123.
class ExpandFileMaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedArgs_ = CommandLine();
    SetCommandLine({"site=Lyon", "q=a?b", "loop=?PARAMSTR=loop?"});
    SetApplicationExeName("C:\\Prog\\Korvane.exe");
  }
  void TearDown() override {
    SetCommandLine(savedArgs_);
    SetApplicationExeName("");
  }
  std::string Expand(const std::string& mask, TDateTime& next) {
    return GlobalFile().ExpandFileMask(mask, next);
  }
  testkit::FakeStation station_{"PC042"};
  platform::FakeClock clock_{At(2024, 3, 5, 14, 7, 9, 123)};
  // Every expected expansion below follows from this fixed moment, 14:07:09.123 on 5 March 2024.
  platform::ScopedClock useClock_{clock_};
  std::vector<std::string> savedArgs_;
};

TEST_F(ExpandFileMaskTest, PlaceholdersAndTheMomentTheyChange) {
  const TDateTime never(kNeverChanges);
  const struct {
    const char* mask;
    const char* expected;
    TDateTime next;
  } cases[] = {
      {"plain.log", "plain.log", never},
      {".\\Log\\?EXENAME?_?STATION_NAME?_?DATE?.log", ".\\Log\\Korvane_PC042_20240305.log",
       At(2024, 3, 6)},
      {"?DATEHEURE?.log", "20240305140709.log", At(2024, 3, 5, 14, 7, 10, 123)},
      {"?FORMATDATEyyyy-mm?", "2024-03", At(2024, 4, 1)},
      {"?FORMATDATEYYYY-MM?", "2024-03", At(2024, 4, 1)},
      {"?FORMATDATEyyyy?", "2024", At(2025, 1, 1)},
      {"?FORMATDATEhh?", "14", At(2024, 3, 5, 15)},
      {"?FORMATDATEhhnn?", "1407", At(2024, 3, 5, 14, 8)},
      {"?FORMATDATEzzz?", "123", At(2024, 3, 5, 14, 7, 9, 123)},
      {"?FORMATDATE-?", "-", never},
      {"a_?DATE?_?FORMATDATEhh?.log", "a_20240305_14.log", At(2024, 3, 5, 15)},
      {"a_?FORMATDATEhh?_?DATE?.log", "a_14_20240305.log", At(2024, 3, 6)},
      {"log_?PARAMSTR=site?.txt", "log_Lyon.txt", never},
      {"log_?PARAMSTR=SITE?.txt", "log_Lyon.txt", never},
      {"log_?PARAMSTR=absent?.txt", "log_.txt", never},
      // A value is inserted as plain text, a "?" in it included, as a date is:
      // the search for placeholders goes on after it.
      {"log_?PARAMSTR=q?.txt", "log_a?b.txt", never},
      {"log_?PARAMSTR=q?_?DATE?.txt", "log_a?b_20240305.txt", At(2024, 3, 6)},
      {"log_?PARAMSTR=loop?.txt", "log_?PARAMSTR=loop?.txt", never},
  };
  // With two date placeholders, the expected next moment follows the later one in the mask. DATE
  // then hh changes at 15:00, while hh then DATE changes at midnight on the 6th.
  for (const auto& c : cases) {
    TDateTime next;
    EXPECT_EQ(Expand(c.mask, next), c.expected) << c.mask;
    // The values are compared with a tolerance because they are floating point.
    EXPECT_NEAR(next.Value, c.next.Value, 1e-9) << c.mask;
  }
}

TEST_F(ExpandFileMaskTest, DecemberRollsToTheNextYear) {
  // One second before the new year, the month's next change rolls the year as well, to 1 January
  // 2025.
  clock_.Set(At(2024, 12, 31, 23, 59, 59));
  TDateTime next;
  EXPECT_EQ(Expand("?FORMATDATEmm?", next), "12");
  EXPECT_EQ(next, At(2025, 1, 1));
}

TEST_F(ExpandFileMaskTest, TimeDependentTellsWhetherADatePartChanges) {
  bool dependent = true;
  // The flag starts true, so the test proves it is set to false and not merely left unchanged.
  EXPECT_EQ(GlobalFile().ExpandFileMask("x_?STATION_NAME?.log", dependent), "x_PC042.log");
  EXPECT_FALSE(dependent);
  EXPECT_EQ(GlobalFile().ExpandFileMask("x_?DATE?.log", dependent), "x_20240305.log");
  EXPECT_TRUE(dependent);
}

TEST_F(ExpandFileMaskTest, InvalidTemplatesRaiseNamingTheTemplate) {
  // "?FORMATDATE" is 11 characters, so 289 dashes put the closing mark 300 past the opening one.
  // With 290 dashes it lands at 301, which raises.
  const std::string far = "?FORMATDATE" + std::string(289, '-') + "?";  // closes 300 after
  // The 289 dashes are copied through as literal format text.
  EXPECT_EQ(GlobalFile().ExpandFileMask(far).size(), 289u);
  const std::string tooFar = "?FORMATDATE" + std::string(290, '-') + "?";  // 301 after
  for (const std::string& mask :
       std::vector<std::string>{"log_?DATE", "log_?date?.txt", "log_?FOO?.txt", tooFar}) {
    try {
      GlobalFile().ExpandFileMask(mask);
      ADD_FAILURE() << "no error for " << mask;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "FileLogger : Masque de fichier invalide \"" + mask + "\"");
    }
  }
}

TEST_F(ExpandFileMaskTest, KeepsAtMost400CharactersAfterAPlaceholder) {
  const std::string tail(450, 'x');
  // Of the 450 trailing characters, only the first 400 are kept.
  EXPECT_EQ(GlobalFile().ExpandFileMask("?DATE?" + tail), "20240305" + tail.substr(0, 400));
}

TEST(ApplicationNameTest, ExtensionIsDroppedOnlyWhenThereIsOne) {
  EXPECT_EQ(RemoveExtension(ExtractFileName("C:\\Prog\\Korvane.exe")), "Korvane");
  EXPECT_EQ(RemoveExtension(ExtractFileName("/opt/korvane/korvane")), "korvane");
  // A dot in a directory name is no extension, because only the final name is examined.
  EXPECT_EQ(RemoveExtension(ExtractFileName("/opt/x.d/korvane")), "korvane");
}

// The platform's own flavour reads a name against the executable's directory.
TEST(GlobalFileTest, PlatformFlavourAgainstTheExecutableDirectory) {
  // Both calls return the same shared object.
  EXPECT_EQ(&GlobalFile(), &GlobalFile());
  const std::string exeDir = platform::kPathDelim == '\\' ? "C:\\Prog\\Korvane\\" : "/opt/korvane/";
  // ".\\" is resolved against the given directory, which is written with the platform's own
  // separator.
  EXPECT_EQ(GlobalFile().GetAbsoluteFileName(".\\AppLogger.xml", exeDir), exeDir + "AppLogger.xml");
}

}  // namespace
}  // namespace korvane

/*
 * Tests for TFileLogger, run in the LogTest scratch directory, whose fixed clock and executable
 * path decide the file names and time stamps. Each test builds a logger through Make, drives it
 * with Log and reads the file back. The tests check how DoAppend, RenameFileTo and ?DATE?
 * templates choose and prepare the file, and what happens when the file, its directory or its name
 * goes missing. Failure cases check both the exception raised and what is left in Suspended and
 * CurrentFileName.
 */
#include "logging/uFileLogger.h"

#include <filesystem>

#include "LogTestFixture.h"
#include "base/Exceptions.h"
#include "platform/SystemText.h"

namespace korvane {
namespace {

using testkit::WriteText;

class FileLoggerTest : public LogTest {
 protected:
  // Builds a logger that takes every level (255) and specific log 0, with the default stamp
  // format; the two switches choose the time and level prefixes.
  std::unique_ptr<TFileLogger> Make(std::initializer_list<std::string> params,
                                    bool insertTime = false, bool insertLevel = false) {
    return std::make_unique<TFileLogger>(255, 0, Params(params), insertTime,
                                         kDefaultLogDateTimeFormat, insertLevel);
  }
};

TEST_F(FileLoggerTest, WritesStampedLinesInTheSystemCodePage) {
  auto logger = Make({"FileName=.\\k.log"}, true, true);
  logger->Log("fCheck: Begin", 200, 0);
  logger->Log("Déconnexion POP a échouée", 5, 0);
  // Only the accented line goes through the code page conversion; both lines end in CRLF and the
  // level is padded to three digits.
  EXPECT_EQ(Read("k.log"), std::string("2024-03-05 14:07:09.123: [200] fCheck: Begin\r\n") +
                               platform::ToSystemCodePage(
                                   "2024-03-05 14:07:09.123: [005] Déconnexion POP a échouée\r\n"));
  // A relative name with a backslash resolves beside the executable set by the fixture, so it
  // equals the scratch path.
  EXPECT_EQ(logger->CurrentFileName, Path("k.log"));
}

TEST_F(FileLoggerTest, DoAppendDecidesWhetherTheFirstFileIsKept) {
  // Only a missing entry or the exact text False truncates: the lowercase false and an empty value
  // both keep the old line.
  const struct {
    const char* param;
    bool kept;
  } cases[] = {{nullptr, false},
               {"DoAppend=False", false},
               {"DoAppend=false", true},
               {"DoAppend=True", true},
               {"DoAppend=", true}};
  for (const auto& c : cases) {
    WriteText(Path("k.log"), "old\r\n");
    auto logger = c.param ? Make({"FileName=k.log", c.param}) : Make({"FileName=k.log"});
    logger->Log("new", 1, 0);
    EXPECT_EQ(Read("k.log"), c.kept ? "old\r\nnew\r\n" : "new\r\n") << (c.param ? c.param : "-");
  }
}

TEST_F(FileLoggerTest, DateTemplatesMoveToTheNextPeriodsFile) {
  const struct {
    const char* mask;
    TDateTime before, after;
    const char *first, *second;
  } cases[] = {
      {"d_?DATE?.log", At(2024, 3, 5, 23, 59, 59, 999), At(2024, 3, 6), "d_20240305.log",
       "d_20240306.log"},
      {"h_?FORMATDATEyyyymmddhh?.log", At(2024, 3, 5, 14, 59, 59, 999), At(2024, 3, 5, 15),
       "h_2024030514.log", "h_2024030515.log"},
      {"m_?FORMATDATEyyyy-mm?.log", At(2024, 2, 29, 23, 59, 59), At(2024, 3, 1, 0, 0, 0, 1),
       "m_2024-02.log", "m_2024-03.log"},
  };
  for (const auto& c : cases) {
    clock_.Set(c.before);
    auto logger = Make({std::string("FileName=") + c.mask}, true);
    logger->Log("last", 100, 0);
    clock_.Set(c.after);
    logger->Log("first", 100, 0);
    EXPECT_EQ(Read(c.first), FormatDateTime(kDefaultLogDateTimeFormat, c.before) + ": last\r\n")
        << c.mask;
    EXPECT_EQ(Read(c.second), FormatDateTime(kDefaultLogDateTimeFormat, c.after) + ": first\r\n")
        << c.mask;
  }
}

TEST_F(FileLoggerTest, MovingToAnExistingFileTruncatesItUnlessAppending) {
  for (bool append : {false, true}) {
    // Written before the logger exists; the clock is still on 5 March, so this file is first
    // touched at the move.
    WriteText(Path("d_20240306.log"), "stale\r\n");
    auto logger = Make({"FileName=d_?DATE?.log", append ? "DoAppend=True" : "DoAppend=False"});
    logger->Log("a", 1, 0);
    clock_.Set(At(2024, 3, 6, 0, 0, 1));
    logger->Log("b", 1, 0);
    EXPECT_EQ(Read("d_20240306.log"), append ? "stale\r\nb\r\n" : "b\r\n");
    // Back to 5 March, so the next pass again opens the 5 March file first and then crosses into 6
    // March.
    clock_.Set(At(2024, 3, 5, 14, 7, 9));
  }
}

TEST_F(FileLoggerTest, RenameFileToPutsTheOldLogAside) {
  WriteText(Path("k.log"), "yesterday\r\n");
  auto logger = Make({"RenameFileTo=" + Path("k_?DATE?.old"), "FileName=" + Path("k.log")});
  logger->Log("today", 1, 0);
  EXPECT_EQ(Read("k_20240305.old"), "yesterday\r\n");
  EXPECT_EQ(Read("k.log"), "today\r\n");
}

// The target already exists, so the rename fails: k.old keeps its content and k.log is kept or
// emptied by DoAppend alone.
TEST_F(FileLoggerTest, FailedRenameLeavesTheLogToDoAppend) {
  for (bool append : {false, true}) {
    WriteText(Path("k.old"), "kept\r\n");
    WriteText(Path("k.log"), "older\r\n");
    auto logger = Make({"RenameFileTo=" + Path("k.old"), "FileName=" + Path("k.log"),
                        append ? "DoAppend=True" : "DoAppend=False"});
    logger->Log("new", 1, 0);
    EXPECT_EQ(Read("k.old"), "kept\r\n");
    EXPECT_EQ(Read("k.log"), append ? "older\r\nnew\r\n" : "new\r\n");
  }
}

TEST_F(FileLoggerTest, WithoutFileNameEveryLineRaises) {
  auto logger = Make({"DoAppend=True"});
  for (int i = 0; i < 2; ++i) {
    try {
      logger->Log("x", 1, 0);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Le fichier n'a pas été assigné au FileLogger");
    }
  }
}

// A deleted file, unlike a removed directory further down, is simply created again and does not
// suspend the logger.
TEST_F(FileLoggerTest, ADeletedFileIsCreatedAgainAtTheNextLine) {
  auto logger = Make({"FileName=k.log", "DoAppend=True"});
  logger->Log("one", 1, 0);
  ASSERT_TRUE(std::filesystem::remove(Path("k.log")));
  logger->Log("two", 1, 0);
  EXPECT_EQ(Read("k.log"), "two\r\n");
  EXPECT_FALSE(logger->Suspended);
}

// A failed write (a file size limit here, a full disk alike) is tried once more
// by appending again, whatever DoAppend says: the lines the log holds survive,
// and a log the second attempt cannot write to either stays in place.
TEST_F(FileLoggerTest, ARetriedWriteNeverEmptiesNorRemovesTheLog) {
  // Skipped, with the reason given, where no file size limit can be set.
  if (const std::string why = testkit::NoFileSizeLimitReason(); !why.empty()) GTEST_SKIP() << why;
  // A failed line counts as clean only if it left the logger Suspended.
  ExpectRetriedWritesKeepTheLog<TFileLogger>(
      "k.log", "held one\r\nheld two\r\n",
      [this](const std::string& append) {
        auto logger = Make({"FileName=k.log", append});
        logger->Log("held one", 1, 0);
        logger->Log("held two", 1, 0);
        return logger;
      },
      [](const TFileLogger& logger) { return logger.Suspended; });
}

// Only the first failing line raises; once Suspended, the logger drops later lines without error,
// even after the directory is back, so the file is never created again.
TEST_F(FileLoggerTest, ARemovedDirectoryRaisesOnceThenTheLoggerIsSilent) {
  std::filesystem::create_directory(Path("Log"));
  auto logger = Make({"FileName=Log\\k.log"});
  logger->Log("one", 1, 0);
  std::filesystem::remove_all(Path("Log"));
  EXPECT_THROW(logger->Log("two", 1, 0), EInOutError);
  EXPECT_TRUE(logger->Suspended);
  std::filesystem::create_directory(Path("Log"));
  EXPECT_NO_THROW(logger->Log("three", 1, 0));
  EXPECT_FALSE(testkit::Exists(Path("Log/k.log")));
}

TEST_F(FileLoggerTest, AFileThatCannotBeCreatedFailsTheConstructor) {
  // Construction opens the file, so a missing directory raises there; a lowercase ?date? is
  // rejected with a plain Exception.
  EXPECT_THROW(Make({"FileName=NoSuchDir\\k.log"}), EInOutError);
  EXPECT_THROW(Make({"FileName=k_?date?.log"}), Exception);
}

// The switch to the 6 March file fails and clears CurrentFileName; later lines then raise the
// unassigned-file error instead of trying the file again.
TEST_F(FileLoggerTest, ANewPeriodFileThatCannotBeCreatedUnassignsTheLogger) {
  std::filesystem::create_directory(Path("Log"));
  auto logger = Make({"FileName=Log\\?DATE?.log"});
  logger->Log("a", 1, 0);
  std::filesystem::remove_all(Path("Log"));
  clock_.Set(At(2024, 3, 6, 8));
  EXPECT_THROW(logger->Log("b", 1, 0), EInOutError);
  EXPECT_EQ(logger->CurrentFileName, "");
  try {
    logger->Log("c", 1, 0);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Le fichier n'a pas été assigné au FileLogger");
  }
}

}  // namespace
}  // namespace korvane

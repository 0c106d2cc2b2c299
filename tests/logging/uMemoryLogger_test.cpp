/*
 * Tests for TMemoryLogger, which gathers lines in Lines and writes them as a block to its file. In
 * buffer mode a block is written each time MaxLigne lines have gathered, and the rest is written
 * at destruction. In ring mode only the last MaxLigne lines are kept, and they are written when a
 * line at or below NiveauDump arrives. The tests read the file back from the LogTest scratch
 * directory and check what remains in Lines.
 */
#include "logging/uMemoryLogger.h"

#include <filesystem>

#include "LogTestFixture.h"
#include "base/Exceptions.h"

namespace korvane {
namespace {

class MemoryLoggerTest : public LogTest {
 protected:
  std::unique_ptr<TMemoryLogger> Make(std::initializer_list<std::string> params) {
    return std::make_unique<TMemoryLogger>(255, 0, Params(params), false, kDefaultLogDateTimeFormat,
                                           false);
  }
  // Logs "l1", "l2", ... at `level`.
  static void LogMany(TMemoryLogger& logger, int count, uint8_t level, int first = 1) {
    for (int i = first; i < first + count; ++i) logger.Log("l" + std::to_string(i), level, 0);
  }
};

TEST_F(MemoryLoggerTest, BufferModeWritesEveryMaxLigneLines) {
  // Without DumpType the logger acts as a buffer; MaxLigne=1 writes each line at once.
  auto one = Make({"FileName=one.log", "MaxLigne=1"});
  one->Log("a", 200, 0);
  EXPECT_EQ(Read("one.log"), "a\r\n");
  one->Log("b", 200, 0);
  EXPECT_EQ(Read("one.log"), "a\r\nb\r\n");

  auto three = Make({"FileName=three.log", "MaxLigne=3", "DumpType=Buffer"});
  LogMany(*three, 2, 200);
  EXPECT_EQ(Read("three.log"), "");
  LogMany(*three, 1, 200, 3);
  EXPECT_EQ(Read("three.log"), "l1\r\nl2\r\nl3\r\n");
  EXPECT_TRUE(three->Lines.empty());
}

TEST_F(MemoryLoggerTest, RingModeKeepsTheLastLinesAndDumpsOnAnImportantMessage) {
  auto ring = Make({"FileName=ring.log", "DumpType=Ring", "MaxLigne=3", "NiveauDump=5"});
  // After seven lines the ring holds l5 to l7; the error pushes l5 out, and the three lines left
  // are written.
  LogMany(*ring, 7, 200);
  EXPECT_EQ(Read("ring.log"), "");
  ring->Log("error", 5, 0);
  EXPECT_EQ(Read("ring.log"), "l6\r\nl7\r\nerror\r\n");
  // The dump empties the ring: "after" waits until "fatal", at level 1, writes both lines.
  ring->Log("after", 200, 0);
  ring->Log("fatal", 1, 0);
  EXPECT_EQ(Read("ring.log"), "l6\r\nl7\r\nerror\r\nafter\r\nfatal\r\n");
  ring->Log("warning", 6, 0);  // above NiveauDump: context only
  EXPECT_EQ(ring->Lines.size(), 1u);
}

TEST_F(MemoryLoggerTest, RingModeWithNiveauDumpZeroNeverWrites) {
  {
    // The lowercase ring still selects ring mode, since two lines stay held; with no NiveauDump,
    // no level triggers a write.
    auto ring = Make({"FileName=ring.log", "DumpType=ring", "MaxLigne=2"});
    for (uint8_t level : {1, 5, 50, 100}) ring->Log("m", level, 0);
    EXPECT_EQ(ring->Lines.size(), 2u);
  }
  EXPECT_EQ(Read("ring.log"), "");  // not even at destruction
}

TEST_F(MemoryLoggerTest, RingBelowOneLineStillWritesTheTriggeringLine) {
  auto ring = Make({"FileName=ring.log", "DumpType=Ring", "MaxLigne=0", "NiveauDump=5"});
  // With MaxLigne 0 the context line is not kept, yet the error still reaches the file.
  ring->Log("context", 200, 0);
  ring->Log("error", 5, 0);
  EXPECT_EQ(Read("ring.log"), "error\r\n");
}

TEST_F(MemoryLoggerTest, TrailingBlanksOfABlockAreTrimmed) {
  auto logger = Make({"FileName=t.log", "MaxLigne=3"});
  logger->Log("  a  ", 1, 0);
  logger->Log("b \t", 1, 0);
  logger->Log("   ", 1, 0);
  // Only the blanks that end the block are removed: the tab after b and the blank third line; the
  // spaces after a stay.
  EXPECT_EQ(Read("t.log"), "  a  \r\nb\r\n");
}

TEST_F(MemoryLoggerTest, TheLastPartialBlockIsWrittenAtDestructionInBufferModeOnly) {
  testkit::WriteText(Path("buf.log"), "before\r\n");
  auto buffer = Make({"FileName=buf.log", "MaxLigne=10"});
  auto ring = Make({"FileName=ring.log", "MaxLigne=10", "DumpType=Ring", "NiveauDump=1"});
  LogMany(*buffer, 2, 200);
  LogMany(*ring, 2, 200);
  buffer.reset();
  ring.reset();
  EXPECT_EQ(Read("buf.log"), "before\r\nl1\r\nl2\r\n");  // DoAppend is on by default
  EXPECT_EQ(Read("ring.log"), "");
}

TEST_F(MemoryLoggerTest, DoAppendFalseTruncatesTheFile) {
  testkit::WriteText(Path("m.log"), "old\r\n");
  auto logger = Make({"FileName=m.log", "DoAppend=False", "MaxLigne=1"});
  // The truncation happens at construction, before any line is logged.
  EXPECT_EQ(Read("m.log"), "");
  logger->Log("new", 1, 0);
  EXPECT_EQ(Read("m.log"), "new\r\n");
}

TEST_F(MemoryLoggerTest, WithoutFileNameBlocksAreDroppedAndTheBufferEmptied) {
  // Unlike the file logger, there is no exception: the full block of two lines is simply
  // discarded.
  auto logger = Make({"MaxLigne=2"});
  LogMany(*logger, 2, 1);
  EXPECT_TRUE(logger->Lines.empty());
  EXPECT_EQ(logger->CurrentFileName, "");
}

TEST_F(MemoryLoggerTest, ADatedBlockGoesToTheFileOfItsPeriod) {
  auto logger = Make({"FileName=m_?DATE?.log", "MaxLigne=2"});
  logger->Log("a", 1, 0);
  clock_.Set(At(2024, 3, 6, 0, 0, 5));
  logger->Log("b", 1, 0);
  // The block gathered across midnight goes whole to the file named for the time it is written;
  // the 5 March file holds nothing.
  EXPECT_EQ(Read("m_20240305.log"), "");
  EXPECT_EQ(Read("m_20240306.log"), "a\r\nb\r\n");
}

TEST_F(MemoryLoggerTest, BadNumbersFailTheConstructor) {
  try {
    // A value must be wholly numeric: 10a raises EConvertError with this message, and a word in
    // NiveauDump fails the same way.
    Make({"MaxLigne=10a"});
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "MemoryLogger : Paramètre MaxLigne doit être un entier");
  }
  EXPECT_THROW(Make({"NiveauDump=five"}), EConvertError);
  EXPECT_EQ(Make({"MaxLigne=1", "MaxLigne=7"})->MaxLigne, 7);  // the later entry wins
  EXPECT_EQ(Make({"maxligne=7"})->MaxLigne, 1024);             // names are case-sensitive
}

TEST_F(MemoryLoggerTest, AFailedBlockIsRaisedAndTheBufferStillEmptied) {
  std::filesystem::create_directory(Path("Log"));
  auto logger = Make({"FileName=Log/m.log", "MaxLigne=2"});
  std::filesystem::remove_all(Path("Log"));
  logger->Log("a", 1, 0);
  // The directory is removed after construction, so the first line only buffers; the second
  // completes the block and raises, yet the buffer is emptied anyway.
  EXPECT_THROW(logger->Log("b", 1, 0), EInOutError);
  EXPECT_TRUE(logger->Lines.empty());
}

// As for the file logger: the second attempt at a block appends, so a log that
// refuses more bytes keeps the blocks it holds, and stays in place.
TEST_F(MemoryLoggerTest, ARetriedBlockNeverEmptiesNorRemovesTheLog) {
  if (const std::string why = testkit::NoFileSizeLimitReason(); !why.empty()) GTEST_SKIP() << why;
  // Here a write counts as clean when it left Lines empty.
  ExpectRetriedWritesKeepTheLog<TMemoryLogger>(
      "m.log", "l1\r\nl2\r\n",
      [this](const std::string& append) {
        auto logger = Make({"FileName=m.log", "MaxLigne=1", append});
        LogMany(*logger, 2, 1);
        return logger;
      },
      [](const TMemoryLogger& logger) { return logger.Lines.empty(); });
}

}  // namespace
}  // namespace korvane

/*
 * Tests of the TLogger base class. Sink overrides WriteLine to collect each composed line, so the
 * tests see the prefix layout and the level and specific-log filters that run before WriteLine is
 * reached.
 */
#include "logging/uLogger.h"

#include "LogTestFixture.h"

namespace korvane {
namespace {

// Records the composed lines.
class Sink : public TLogger {
 public:
  Sink(uint8_t niveauMax, int32_t logSpecifique, bool insertTime, bool insertLevel,
       std::string format = kDefaultLogDateTimeFormat)
      : TLogger(niveauMax, logSpecifique, TStringList(), insertTime, std::move(format),
                insertLevel) {}
  std::vector<std::string> Lines;

 protected:
  // Receives the line after filtering and layout, with no line ending.
  void WriteLine(const std::string& line) override { Lines.push_back(line); }
};

class LoggerTest : public LogTest {};

// The time part is the fixture clock in the default format, followed by a colon and a space, then
// the level in brackets.
TEST_F(LoggerTest, LineLayoutBySwitches) {
  const struct {
    bool time, level;
    const char* line;
  } cases[] = {
      {true, true, "2024-03-05 14:07:09.123: [200] fCheck: Begin"},
      {true, false, "2024-03-05 14:07:09.123: fCheck: Begin"},
      {false, true, "[200] fCheck: Begin"},
      {false, false, "fCheck: Begin"},
  };
  for (const auto& c : cases) {
    Sink sink(255, 0, c.time, c.level);
    sink.Log("fCheck: Begin", 200, 0);
    EXPECT_EQ(sink.Lines, std::vector<std::string>{c.line});
  }
}

TEST_F(LoggerTest, LevelPartHasThreeDigits) {
  Sink sink(255, 0, false, true);
  for (uint8_t level : {5, 50, 250}) sink.Log("m", level, 0);
  EXPECT_EQ(sink.Lines, (std::vector<std::string>{"[005] m", "[050] m", "[250] m"}));
}

TEST_F(LoggerTest, LevelFilterAndLastLevel) {
  Sink none(0, 0, false, false);
  Sink all(255, 0, false, false);
  Sink errors(5, 0, false, false);
  // With NiveauMax 5, levels 1 and 5 pass while 6 and 255 are dropped; NiveauMax 0 passes none of
  // them.
  for (uint8_t level : {1, 5, 6, 255}) {
    none.Log("m", level, 0);
    all.Log("m", level, 0);
    errors.Log("m", level, 0);
  }
  EXPECT_TRUE(none.Lines.empty());
  EXPECT_EQ(all.Lines.size(), 4u);
  EXPECT_EQ(errors.Lines.size(), 2u);
  EXPECT_EQ(errors.LastLevel, 5);  // the last message taken, not the last offered
}

// Case by case: logSpecifique 0 takes 0 and 3 but not -3, 7 takes only 7, and -1 takes both 0 and
// -3.
TEST_F(LoggerTest, SpecificLogFilter) {
  const struct {
    int32_t logSpecifique, specificLog;
    bool taken;
  } cases[] = {{0, 0, true}, {0, 3, true},  {0, -3, false}, {7, 0, false},
               {7, 7, true}, {-1, 0, true}, {-1, -3, true}, {-3, -3, true}};
  for (const auto& c : cases) {
    Sink sink(255, c.logSpecifique, false, false);
    sink.Log("m", 1, c.specificLog);
    EXPECT_EQ(sink.Lines.size(), c.taken ? 1u : 0u) << c.logSpecifique << " / " << c.specificLog;
  }
}

}  // namespace
}  // namespace korvane

/*
 * Checks the POSIX event logger against a fake syslog socket. Each test builds a
 * TWindowsEventLogger, logs at chosen levels, then compares the datagrams the sink received with
 * the lines Expected builds.
 */
#include <unistd.h>

#include "LogTestFixture.h"
#include "fakes/posix/SyslogSink.h"
#include "logging/uWindowsEventLogger.h"

namespace korvane {
namespace {

class EventLoggerTest : public LogTest {
 protected:
  testkit::SyslogSink sink_{Path("log.sock")};
};

// "<PRI>Mmm dd hh:mm:ss Korvane[pid]: text": facility user (8) plus severity.
std::string Expected(int priority, const std::string& text) {
  return "<" + std::to_string(priority) + ">Mar  5 14:07:09 Korvane[" + std::to_string(::getpid()) +
         "]: " + text;
}

TEST_F(EventLoggerTest, LevelsBecomeErrorWarningAndInformationEvents) {
  ASSERT_TRUE(sink_.Bound());
  TWindowsEventLogger logger(255, -1, TStringList(), false, kDefaultLogDateTimeFormat, true);
  ASSERT_TRUE(logger.EventSource);
  // Levels 1 to 5 become errors, 6 to 50 warnings, 51 and up information; the cases test both
  // edges of each band.
  const struct {
    uint8_t level;
    int priority;  // 11 error, 12 warning, 14 information
  } cases[] = {{1, 11}, {5, 11}, {6, 12}, {50, 12}, {51, 14}, {100, 14}, {255, 14}};
  for (const auto& c : cases) logger.Log("Déconnexion", c.level, 0);
  const auto got = sink_.Received();
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    char level[8];
    // The text is preceded by the level in three digits, so level 5 gives "[005] " before it.
    std::snprintf(level, sizeof level, "[%03d] ", cases[i].level);
    EXPECT_EQ(got[i], Expected(cases[i].priority, level + U8(u8"Déconnexion")));
  }
}

TEST_F(EventLoggerTest, NiveauMaxFiveReportsErrorsOnly) {
  TWindowsEventLogger logger(5, 0, TStringList(), true, "hh:nn", false);
  // With a maximum of 5, only levels 1 and 5 pass, and the "hh:nn" format puts "14:07: " before
  // the text.
  for (uint8_t level : {1, 5, 50, 100, 200}) logger.Log("m" + std::to_string(level), level, 0);
  const auto got = sink_.Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], Expected(11, "14:07: m1"));
  EXPECT_EQ(got[1], Expected(11, "14:07: m5"));
}

TEST_F(EventLoggerTest, AMissingSyslogIsSilent) {
  // With no listener at the target, sending fails; Log must neither throw nor reach the sink.
  platform::SetEventLogTarget(Path("nobody.sock"));
  TWindowsEventLogger logger(255, 0, TStringList(), false, kDefaultLogDateTimeFormat, false);
  EXPECT_NO_THROW(logger.Log("lost", 1, 0));
  EXPECT_TRUE(sink_.Received().empty());
}

}  // namespace
}  // namespace korvane

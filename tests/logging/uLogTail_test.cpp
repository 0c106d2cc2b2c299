// The log's tail that the status page shows: fed by the application logger
// beside its loggers, never one of them.
#include "logging/uLogTail.h"

#include <gtest/gtest.h>

#include "LogTestFixture.h"
#include "logging/uApplicationLogger.h"
#include "platform/SystemText.h"

namespace korvane {
namespace {

TEST(LogTail, KeepsTheLastLinesUpToItsLevelAndCountsEveryError) {
  TLogTail tail(3, 100);
  tail.Add("2024-03-05 14:07:09", 5, "un");
  tail.Add("2024-03-05 14:07:09", 200, "trace, not kept");
  tail.Add("2024-03-05 14:07:10", 100, "deux");
  tail.Add("2024-03-05 14:07:11", 1, "trois");
  tail.Add("2024-03-05 14:07:12", 50, "quatre");
  EXPECT_EQ(tail.Lines(), (std::vector<std::string>{"2024-03-05 14:07:10 [100] deux",
                                                    "2024-03-05 14:07:11 [001] trois",
                                                    "2024-03-05 14:07:12 [050] quatre"}));
  EXPECT_EQ(tail.ErrorLines(), 2u);
}

class LogTailFeed : public LogTest {};

TEST_F(LogTailFeed, TheApplicationLoggerFeedsItWithoutTouchingTheStandardErrorFallback) {
  TApplicationLogger app;
  TLogTail tail;
  app.SetTail(&tail);
  app.SetStandardErrorFallback(true);
  ::testing::internal::CaptureStderr();
  app.Log("erreur sans logger", 5, 0);
  app.Log("information", 100, 0);
  app.Log("journal spécifique", 5, 7);  // only its own loggers
  // No logger at all: errors still go to standard error, the tail is none.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            platform::ToSystemCodePage("erreur sans logger\njournal spécifique\n"));
  EXPECT_EQ(app.LoggerCount(), 0u);
  EXPECT_EQ(tail.Lines(), (std::vector<std::string>{"2024-03-05 14:07:09 [005] erreur sans logger",
                                                    "2024-03-05 14:07:09 [100] information"}));
  EXPECT_EQ(tail.ErrorLines(), 1u);
  app.SetTail(nullptr);
  app.Log("plus rien", 5, 0);
  EXPECT_EQ(tail.Lines().size(), 2u);
}

}  // namespace
}  // namespace korvane

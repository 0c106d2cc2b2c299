#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fakes/TestKit.h"

namespace korvane::platform {
namespace {

using Clock = std::chrono::steady_clock;

// What one capture brought: every chunk as it came, and the calls between waits.
struct Capture {
  bool started = false;
  TCaptureOutcome outcome;
  std::vector<std::string> chunks;
  int polls = 0;
  int64_t elapsedMs = 0;

  std::string Output() const {
    std::string all;
    for (const std::string& c : chunks) all += c;
    return all;
  }
};

Capture RunFixture(const std::string& commandLine, int killAfterMs = 20000) {
  Capture c;
  TCaptureOptions options;
  options.OnChunk = [&](std::string_view bytes) { c.chunks.emplace_back(bytes); };
  options.OnPoll = [&] { ++c.polls; };
  options.KillAfterMs = killAfterMs;
  const auto start = Clock::now();
  c.started = RunAndCapture(commandLine, options, c.outcome);
  c.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return c;
}

// --- Splitting a command line ----------------------------------------------------

TEST(SplitCommandLine, WindowsRulesForBlanksQuotesAndBackslashes) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"prog", {"prog"}},
      {"prog a b", {"prog", "a", "b"}},
      {"prog  a\t\tb  ", {"prog", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" -h", {"C:\\Program Files\\x.exe", "-h"}},
      {"\"a b\"c d", {"a b", "c", "d"}},  // the closing quote ends the program
      {"C:\\fb\\\\bin\\gstat.exe -h srv:C:\\data\\base.fdb",
       {"C:\\fb\\\\bin\\gstat.exe", "-h", "srv:C:\\data\\base.fdb"}},
      {"p \"two words\" x\"y z\"w", {"p", "two words", "xy zw"}},
      {"p \\\"quoted\\\"", {"p", "\"quoted\""}},           // \" is a literal quote
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},                 // 2n backslashes: n, then a quote
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},                   // 2n+1: n and a literal quote
      {"p a\\\\b \\\\", {"p", "a\\\\b", "\\\\"}},          // not before a quote: plain
      {"p \"trail\\\\\" next", {"p", "trail\\", "next"}},  // "dir\\" keeps one backslash
      {"p \"\"", {"p", ""}},                               // an empty quoted argument
      {"p \"a\"\"b\"", {"p", "a\"b"}},                     // two quotes inside give one
      {"p \"open ended", {"p", "open ended"}},
      {" p", {"", "p"}},  // a leading blank: the program's name is empty
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(c.line), c.args);
  }
}

// --- Running and capturing ------------------------------------------------------

TEST(RunAndCapture, OutputLargerThanAChunkArrivesWholeInChunksOfAtMost2400Bytes) {
  const Capture c =
      RunFixture(testkit::FixtureProgramCommand("fixture_capture") + " repeat:10000:a out:END");
  ASSERT_TRUE(c.started) << c.outcome.Reason;
  EXPECT_EQ(c.Output(), std::string(10000, 'a') + "END");
  EXPECT_GE(c.chunks.size(), 5u);  // 10003 bytes cannot come in fewer
  for (const std::string& chunk : c.chunks) {
    EXPECT_FALSE(chunk.empty());
    EXPECT_LE(chunk.size(), kCaptureChunkBytes);
  }
  EXPECT_FALSE(c.outcome.Killed);
  EXPECT_EQ(c.outcome.ExitCode, 0);
}

TEST(RunAndCapture, StandardErrorIsNotCapturedAndTheExitStatusIsKept) {
  const Capture c = RunFixture(testkit::FixtureProgramCommand("fixture_capture") +
                               " out:A err:ERROR out:C exit:3");
  ASSERT_TRUE(c.started) << c.outcome.Reason;
  EXPECT_EQ(c.Output(), "AC");
  EXPECT_EQ(c.outcome.ExitCode, 3);
}

TEST(RunAndCapture, ArgumentsArriveAsSplitAndNoShellInterpretsThem) {
  struct Case {
    const char* arguments;
    const char* echoed;
  };
  const Case cases[] = {
      {"plain \"with blanks\"  last", "<plain>\n<with blanks>\n<last>\n"},
      {"\\\"quoted\\\" \"in \\\"side\\\"\"", "<\"quoted\">\n<in \"side\">\n"},
      {"C:\\dir\\\\file \"trail\\\\\"", "<C:\\dir\\\\file>\n<trail\\>\n"},
      {"a;b \"$(echo hi)\" `id` $HOME * | && >out",
       "<a;b>\n<$(echo hi)>\n<`id`>\n<$HOME>\n<*>\n<|>\n<&&>\n<>out>\n"},
      {"\"x;echo INJECTED\"", "<x;echo INJECTED>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Capture r =
        RunFixture(testkit::FixtureProgramCommand("fixture_capture") + " args " + c.arguments);
    ASSERT_TRUE(r.started) << r.outcome.Reason;
    EXPECT_EQ(r.Output(), c.echoed);
  }
}

TEST(RunAndCapture, AProgramThatDoesNotExistIsAStartFailure) {
  const std::string missing[] = {
      testkit::FixtureProgramCommand("no_such_program_here") + " -h x",
      "korvane_no_such_program_on_the_path -h",
      "",
  };
  for (const std::string& line : missing) {
    SCOPED_TRACE(line);
    const Capture c = RunFixture(line);
    EXPECT_FALSE(c.started);
    EXPECT_FALSE(c.outcome.Reason.empty());
    EXPECT_TRUE(c.chunks.empty());
    EXPECT_EQ(c.polls, 0);
  }
}

TEST(RunAndCapture, TheCallerGetsControlEvery100MsWhileTheProgramRuns) {
  const Capture c = RunFixture(testkit::FixtureProgramCommand("fixture_capture") +
                               " out:begin sleep:700 out:end");
  ASSERT_TRUE(c.started) << c.outcome.Reason;
  EXPECT_EQ(c.Output(), "beginend");
  EXPECT_FALSE(c.outcome.Killed);
  // At its pace, neither more often nor much more rarely than the time taken.
  EXPECT_GE(c.polls, 3);
  EXPECT_LE(c.polls, c.elapsedMs / kCapturePollMs + 1);
}

TEST(RunAndCapture, AProgramThatNeverEndsIsKilledAtTheBound) {
  constexpr int kBoundMs = 800;
  const Capture c = RunFixture(
      testkit::FixtureProgramCommand("fixture_capture") + " out:before forever", kBoundMs);
  ASSERT_TRUE(c.started) << c.outcome.Reason;
  EXPECT_TRUE(c.outcome.Killed);
  EXPECT_EQ(c.outcome.ExitCode, -1);
  EXPECT_EQ(c.Output(), "before");  // what came before the bound is kept
  EXPECT_GE(c.elapsedMs, kBoundMs);
  EXPECT_LT(c.elapsedMs, 15000);
  EXPECT_GE(c.polls, kBoundMs / kCapturePollMs / 2);
  EXPECT_LE(c.polls, c.elapsedMs / kCapturePollMs + 1);
}

}  // namespace
}  // namespace korvane::platform

#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/TestKit.h"

namespace korvane::platform {
namespace {

using Clock = std::chrono::steady_clock;

// What one capture brought: every chunk as it came, and the calls between waits.
struct Capture {
  Outcome started = Outcome::Failure("not run");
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

// --- Quoting a command line ------------------------------------------------------

// Every argument list comes back whole from SplitCommandLine(QuoteCommandLine):
// a table of the hard cases, then every list over a small alphabet of the
// characters the rules give a meaning to.
TEST(QuoteCommandLine, SplitCommandLineGivesBackExactlyTheArguments) {
  using Args = std::vector<std::string>;
  const std::vector<std::pair<Args, std::string>> cases = {
      {{R"(C:\Program Files\Firebird\bin\gstat.exe)", "-h", R"(srv:C:\data\base.fdb)"},
       R"("C:\Program Files\Firebird\bin\gstat.exe" -h srv:C:\data\base.fdb)"},
      {{"p", "two words", ""}, R"("p" "two words" "")"},
      {{"p", R"(a"b)"}, R"("p" "a\"b")"},
      {{"p", R"(trail\)", R"(x y\\)"}, R"("p" trail\ "x y\\\\")"},
      {{"p", R"(\")", R"(\\"\)"}, R"("p" "\\\"" "\\\\\"\\")"},
      {{"p", "a\tb", R"("")"},
       "\"p\" \"a\tb\" "
       R"("\"\"")"},
      {{"p", R"(C:\dir\)"}, R"("p" C:\dir\)"},
  };
  for (const auto& [args, line] : cases) {
    SCOPED_TRACE(line);
    const std::optional<std::string> quoted = QuoteCommandLine(args);
    ASSERT_TRUE(quoted.has_value());
    EXPECT_EQ(*quoted, line);
    EXPECT_EQ(SplitCommandLine(*quoted), args);
  }
  const std::string alphabet = "a \t\\\"";
  size_t lists = 0;
  for (size_t length = 0; length <= 5; ++length) {
    size_t count = 1;
    for (size_t i = 0; i < length; ++i) count *= alphabet.size();
    for (size_t n = 0; n < count; ++n, ++lists) {
      std::string arg;
      for (size_t i = 0, k = n; i < length; ++i, k /= alphabet.size())
        arg += alphabet[k % alphabet.size()];
      const Args args{"C:\\p q\\x.exe", arg, "b"};
      const std::optional<std::string> quoted = QuoteCommandLine(args);
      ASSERT_TRUE(quoted.has_value());
      ASSERT_EQ(SplitCommandLine(*quoted), args) << *quoted;
    }
  }
  EXPECT_EQ(lists, 3906u);
}

// A program whose name holds a double quote cannot be carried (no file name
// holds one); nor can a list without a program.
TEST(QuoteCommandLine, NothingForAProgramNoCommandLineCanCarry) {
  EXPECT_FALSE(QuoteCommandLine({"C:\\a\"b.exe", "-h"}).has_value());
  EXPECT_FALSE(QuoteCommandLine({}).has_value());
}

// --- Running and capturing ------------------------------------------------------

TEST(RunAndCapture, OutputLargerThanAChunkArrivesWholeInChunksOfAtMost2400Bytes) {
  const Capture c =
      RunFixture(testkit::FixtureProgramCommand("fixture_capture") + " repeat:10000:a out:END");
  ASSERT_TRUE(c.started) << c.started.Reason();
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
  ASSERT_TRUE(c.started) << c.started.Reason();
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
    ASSERT_TRUE(r.started) << r.started.Reason();
    EXPECT_EQ(r.Output(), c.echoed);
  }
}

// Started as a file with a list of arguments, the program gets each of them
// whole, whatever blanks, quotes, backslashes or shell characters it holds.
TEST(RunAndCapture, AProgramFileGetsItsArgumentsOneByOne) {
  const std::vector<std::string> args = {"args",        "-h",         "127.0.0.1/3050:/x y.fdb",
                                         "a\"b \\\" c", "trail\\",    "",
                                         "$(id); `id`", "x\tz | >out"};
  Capture c;
  TCaptureOptions options;
  options.OnChunk = [&](std::string_view bytes) { c.chunks.emplace_back(bytes); };
  c.started =
      RunAndCapture(testkit::FixtureProgramFile("fixture_capture"), args, options, c.outcome);
  ASSERT_TRUE(c.started) << c.started.Reason();
  std::string echoed;
  for (size_t i = 1; i < args.size(); ++i) echoed += "<" + args[i] + ">\n";
  EXPECT_EQ(c.Output(), echoed);
  EXPECT_EQ(c.outcome.ExitCode, 0);
}

// The program file is taken as the path it is: a bare name is never looked
// for on the PATH, and a file that is not there is a start failure.
TEST(RunAndCapture, AProgramFileIsNeverLookedForElsewhere) {
  const std::string names[] = {"sh", "cmd.exe", testkit::FixtureProgramFile("no_such_program_here"),
                               ""};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TCaptureOutcome outcome;
    int chunks = 0;
    TCaptureOptions options;
    options.OnChunk = [&](std::string_view) { ++chunks; };
    const Outcome started = RunAndCapture(name, {"-c", "echo x"}, options, outcome);
    EXPECT_FALSE(started);
    EXPECT_FALSE(started.Reason().empty());
    EXPECT_EQ(chunks, 0);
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
    EXPECT_FALSE(c.started.Reason().empty());
    // A program the system could not find comes with the system's code.
    if (!line.empty()) EXPECT_NE(c.started.SystemCode(), 0);
    EXPECT_TRUE(c.chunks.empty());
    EXPECT_EQ(c.polls, 0);
  }
}

TEST(RunAndCapture, TheCallerGetsControlEvery100MsWhileTheProgramRuns) {
  const Capture c = RunFixture(testkit::FixtureProgramCommand("fixture_capture") +
                               " out:begin sleep:700 out:end");
  ASSERT_TRUE(c.started) << c.started.Reason();
  EXPECT_EQ(c.Output(), "beginend");
  EXPECT_FALSE(c.outcome.Killed);
  // At its pace, neither more often nor much more rarely than the time taken.
  EXPECT_GE(c.polls, 3);
  EXPECT_LE(c.polls, c.elapsedMs / kCapturePollMs + 1);
}

// The caller that wants no more of the output has the program killed at
// once, long before the time bound.
TEST(RunAndCapture, AProgramIsKilledAsSoonAsTheCallerHasEnough) {
  Capture c;
  TCaptureOptions options;
  options.OnChunk = [&](std::string_view bytes) { c.chunks.emplace_back(bytes); };
  options.Enough = [&] { return c.chunks.size() == 2; };
  const auto start = Clock::now();
  c.started = RunAndCapture(testkit::FixtureProgramFile("fixture_capture"),
                            {"repeat:100000:a", "forever"}, options, c.outcome);
  ASSERT_TRUE(c.started) << c.started.Reason();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(c.outcome.Killed);
  EXPECT_EQ(c.outcome.ExitCode, -1);
  EXPECT_EQ(c.chunks.size(), 2u);
}

TEST(RunAndCapture, AProgramThatNeverEndsIsKilledAtTheBound) {
  constexpr int kBoundMs = 800;
  const Capture c = RunFixture(
      testkit::FixtureProgramCommand("fixture_capture") + " out:before forever", kBoundMs);
  ASSERT_TRUE(c.started) << c.started.Reason();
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

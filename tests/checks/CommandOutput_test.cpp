#include "checks/CommandOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "checks/CheckRun.h"
#include "checks/Memo.h"
#include "fakes/TestKit.h"

namespace korvane {
namespace {

using testkit::FixtureProgramCommand;

// The fixture's step that writes `bytes` as they are (line breaks included).
std::string WriteStep(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string step = "hex:";
  for (unsigned char c : bytes) {
    step += kHex[c >> 4];
    step += kHex[c & 15];
  }
  return step;
}

TEST(Memo, LinesSplitAtEveryLineBreakAndAFinalBreakAddsNoEmptyLine) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\n", {"one"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\r\n\r\ntwo", {"one", "", "two"}},
      {"one\n\n", {"one", ""}},
      {"\r\n", {""}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two breaks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TMemo memo;
    memo.Append(c.text);
    EXPECT_EQ(memo.Lines().Items(), c.lines);
  }
}

TEST(Memo, AppendedTextContinuesTheLastLine) {
  TMemo memo;
  memo.Append("Database \"x");
  memo.Append("\"\nGen");
  memo.Append("eration 12\n");
  EXPECT_EQ(memo.Text(), "Database \"x\"\nGeneration 12\n");
  EXPECT_EQ(memo.Lines().Items(), (std::vector<std::string>{"Database \"x\"", "Generation 12"}));
  memo.Clear();
  EXPECT_EQ(memo.Text(), "");
  EXPECT_TRUE(memo.Lines().Empty());
}

TEST(CaptureCommandOutput, AppendsTheToolsStandardOutputToTheBuffer) {
  TCheckRun run;
  TMemo memo;
  memo.Append("before: ");
  const std::string output =
      "Database header page information:\r\n\tFlags\t\t0\n\tGeneration\t12\n";
  ASSERT_TRUE(CaptureCommandOutput(
      run, FixtureProgramCommand("fixture_capture") + " " + WriteStep(output) + " err:noise",
      memo));
  EXPECT_EQ(memo.Text(), "before: " + output);
  EXPECT_EQ(memo.Lines().Items(),
            (std::vector<std::string>{"before: Database header page information:", "\tFlags\t\t0",
                                      "\tGeneration\t12"}));
}

TEST(CaptureCommandOutput, AToolThatCannotBeStartedLeavesTheBufferUnchanged) {
  TCheckRun run;
  int calls = 0;
  run.ProcessMessages = [&] { ++calls; };
  TMemo memo;
  memo.Append("kept\n");
  EXPECT_FALSE(
      CaptureCommandOutput(run, FixtureProgramCommand("no_such_tool") + " -h base.fdb", memo));
  EXPECT_EQ(memo.Text(), "kept\n");
  EXPECT_EQ(calls, 0);
}

TEST(CaptureCommandOutput, TheWindowHandlesItsEventsWhileTheToolRuns) {
  TCheckRun run;
  std::vector<std::string> seen;  // the buffer's text at each call
  TMemo memo;
  run.ProcessMessages = [&] { seen.push_back(memo.Text()); };
  ASSERT_TRUE(CaptureCommandOutput(
      run, FixtureProgramCommand("fixture_capture") + " out:first sleep:500 out:second", memo));
  EXPECT_EQ(memo.Text(), "firstsecond");
  ASSERT_GE(seen.size(), 2u);
  // The output is taken as it comes, not only at the end.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "first"), seen.end());
}

TEST(CaptureCommandOutput, AToolThatNeverEndsIsKilledAndWhatItWroteIsKept) {
  TCheckRun run;  // no window: nothing to call between the waits
  TMemo memo;
  ASSERT_TRUE(CaptureCommandOutput(
      run, FixtureProgramCommand("fixture_capture") + " " + WriteStep("partial\n") + " forever",
      memo, 500));
  EXPECT_EQ(memo.Lines().Items(), std::vector<std::string>{"partial"});
}

// A chatty tool: the first lines up to the bounds are kept, one marker line
// takes the place of the rest, and the tool is read to its end (not killed,
// not blocked on a full pipe).
TEST(CaptureCommandOutput, OutputBeyondTheBoundsIsDroppedWithOneMarkerLine) {
  const std::vector<std::string> empties(kCaptureMaxLines, "");
  struct Case {
    const char* Name;
    std::string Step;  // the fixture's step (given as one argument: a line break passes)
    std::vector<std::string> Kept;  // the lines before the marker
    bool Cut;
  };
  const std::vector<Case> cases = {
      {"exactly the most lines", "repeat:" + std::to_string(kCaptureMaxLines) + ":\n", empties,
       false},
      {"one line more", "repeat:" + std::to_string(kCaptureMaxLines + 1) + ":\n", empties, true},
      {"lines without end", "repeat:3000000:\n", empties, true},
      {"one endless line", "repeat:3000000:y", {std::string(kCaptureMaxBytes, 'y')}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TCheckRun run;
    TMemo memo;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        CaptureCommandOutput(run, testkit::FixtureProgramFile("fixture_capture"), {c.Step}, memo));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    std::vector<std::string> expected = c.Kept;
    if (c.Cut) expected.push_back(kCaptureCutMarker);
    EXPECT_EQ(memo.Lines().Items(), expected);
    EXPECT_LE(memo.Text().size(), kCaptureMaxBytes + 100);
  }
}

// A tool that would talk for ever is stopped as soon as the bounds are
// reached, not at the time bound.
TEST(CaptureCommandOutput, AToolThatTalksWithoutEndIsStoppedAtTheBounds) {
  TCheckRun run;
  TMemo memo;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(CaptureCommandOutput(run, testkit::FixtureProgramFile("fixture_capture"),
                                   {"repeat:400000:y", "forever"}, memo));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(memo.Lines().Items(),
            (std::vector<std::string>{std::string(kCaptureMaxBytes, 'y'), kCaptureCutMarker}));
}

// The program file with its arguments as a list: each argument whole.
TEST(CaptureCommandOutput, AProgramFileWithItsArgumentsAsAList) {
  TCheckRun run;
  TMemo memo;
  ASSERT_TRUE(CaptureCommandOutput(run, testkit::FixtureProgramFile("fixture_capture"),
                                   {"args", "-h", "srv:C:\\a b\\base.fdb"}, memo));
  EXPECT_EQ(memo.Lines().Items(), (std::vector<std::string>{"<-h>", "<srv:C:\\a b\\base.fdb>"}));
}

}  // namespace
}  // namespace korvane

#include "checks/CommandOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
}  // namespace korvane

// What the capture of a program's output does on POSIX: the child's signal
// state, and the system's UTF-8 output as Windows-1252.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"
#include "platform/Process.h"

namespace korvane::platform {
namespace {

std::string CaptureText(const std::string& commandLine, std::vector<size_t>* chunkSizes = nullptr) {
  TCapturedTextDecoder decoder;
  std::string text;
  TCaptureOptions options;
  options.OnChunk = [&](std::string_view bytes) {
    if (chunkSizes) chunkSizes->push_back(bytes.size());
    text += decoder.Decode(bytes);
  };
  TCaptureOutcome outcome;
  const Outcome started = RunAndCapture(commandLine, options, outcome);
  EXPECT_TRUE(started) << started.Reason();
  return text + decoder.Finish();
}

// The agent blocks and ignores signals of its own; the tool must not inherit that.
TEST(RunAndCapturePosix, TheChildStartsWithNoSignalBlockedAndEveryActionAtItsDefault) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  sigaddset(&block, SIGTERM);
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &block, &old), 0);
  struct sigaction ignore = {}, oldUsr2 = {}, oldPipe = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGUSR2, &ignore, &oldUsr2), 0);
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &oldPipe), 0);

  const std::string state = CaptureText(testkit::FixtureProgramCommand("fixture_signal_state"));

  sigaction(SIGPIPE, &oldPipe, nullptr);
  sigaction(SIGUSR2, &oldUsr2, nullptr);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  EXPECT_EQ(state, "blocked:\nhandled:\n");
}

// A program gets the agent's environment, but the variables the caller hides
// (the agent's passwords).
TEST(RunAndCapturePosix, HiddenVariablesDoNotReachTheProgram) {
  testkit::ScopedEnv hidden("KORVANE_TEST_HIDDEN", "Hidden7pw");
  testkit::ScopedEnv kept("KORVANE_TEST_KEPT", "kept");
  for (const bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "hidden" : "as it is");
    std::string text;
    TCaptureOptions options;
    options.OnChunk = [&](std::string_view bytes) { text += bytes; };
    if (hide) options.HiddenVariables = {"KORVANE_TEST_HIDDEN", "KORVANE_TEST_ABSENT"};
    TCaptureOutcome outcome;
    const Outcome started = RunAndCapture("/usr/bin/env", {}, options, outcome);
    ASSERT_TRUE(started) << started.Reason();
    EXPECT_NE(text.find("KORVANE_TEST_KEPT=kept\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Hidden7pw") == std::string::npos, hide) << text;
  }
}

TEST(CapturedTextDecoderPosix, Utf8BecomesWindows1252WholeCharactersAtATime) {
  struct Case {
    std::vector<std::string> chunks;
    std::string text;
  };
  const Case cases[] = {
      {{"caf\xC3\xA9"}, "caf\xE9"},
      {{"a\xC3",
        "\xA9"
        "b"},
       "a\xE9"
       "b"},                                // é cut after its first byte
      {{"\xE2", "\x82\xAC"}, "\x80"},       // € cut after one byte
      {{"\xE2\x82", "\xAC!"}, "\x80!"},     // ... after two
      {{"\xC3", "", "\xA9"}, "\xE9"},       // an empty read between
      {{"x\xF0\x9F", "\x98\x80y"}, "x?y"},  // outside the code page
      {{"end\xE2\x82"}, "end?"},            // cut by the end of the output: one "?"
      {{"\xFF"
        "a"},
       "?a"},  // not UTF-8
  };
  for (const Case& c : cases) {
    TCapturedTextDecoder decoder;
    std::string text;
    for (const std::string& chunk : c.chunks) text += decoder.Decode(chunk);
    text += decoder.Finish();
    EXPECT_EQ(text, c.text);
  }
}

TEST(RunAndCapturePosix, ACharacterCutByTheChunkBoundaryArrivesWhole) {
  std::vector<size_t> sizes;
  // é takes bytes 2400 and 2401: the first read ends inside it.
  const std::string text = CaptureText(
      testkit::FixtureProgramCommand("fixture_capture") + " repeat:2399:a hex:C3A9 repeat:10:b",
      &sizes);
  EXPECT_EQ(text, std::string(2399, 'a') + "\xE9" + std::string(10, 'b'));
  ASSERT_GE(sizes.size(), 2u);
  EXPECT_EQ(sizes[0], kCaptureChunkBytes);  // the output came in one write, read in two
}

}  // namespace
}  // namespace korvane::platform

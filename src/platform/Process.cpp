// The capture of an outside program's output over the system's processes
// (ProcessSystem.h): one loop with its bound, its steps for the caller and its
// kill, the same on every system; the decoding of the captured text; and the
// quoting of a command line, the inverse of SplitCommandLine: the one rule set
// by which Windows programs split their command lines, written once so that
// it is tested on every system.
#include "platform/Process.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/Deadline.h"
#include "platform/ProcessSystem.h"

namespace korvane::platform {
namespace {

// True when the argument reads back as it is without quotes.
bool Plain(const std::string& arg) {
  return !arg.empty() && arg.find_first_of(" \t\"") == std::string::npos;
}

void AppendQuoted(std::string& line, const std::string& arg) {
  line += '"';
  size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a double quote, each backslash is doubled and one more makes
    // the quote a literal one; before anything else they are plain.
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote must stay a closing one.
  line.append(2 * backslashes, '\\');
  line += '"';
}

// Reads what the program writes until it has ended and its output is over,
// or until the bound, when a program still running is killed.
void Capture(process_system::Child& child, const TCaptureOptions& options,
             TCaptureOutcome& outcome) {
  using process_system::Output;
  const auto deadline = DeadlineIn(options.KillAfterMs);
  StepPace pace(kCapturePollMs);
  bool ended = false, outputEnded = false;
  char buf[kCaptureChunkBytes];
  for (;;) {
    if (!ended) ended = process_system::HasEnded(child);
    if (ended && outputEnded) break;
    if (SteadyClock::now() >= deadline) {
      // A program that has ended may have left one it started holding the output.
      if (!ended) {
        process_system::Kill(child);
        outcome.Killed = true;
      }
      break;
    }
    if (pace.Due()) {
      if (options.OnPoll) options.OnPoll();
      pace.Done();
      continue;
    }
    size_t size = 0;
    const Output output =
        outputEnded ? Output::Nothing : process_system::ReadOutput(child, buf, sizeof buf, size);
    if (output == Output::Over) outputEnded = true;
    if (output != Output::Bytes) {
      process_system::Wait(child,
                           std::min(MillisecondsLeft(pace.Next()), MillisecondsLeft(deadline)),
                           ended, outputEnded);
      continue;
    }
    if (options.OnChunk) options.OnChunk(std::string_view(buf, size));
    if (options.Enough && options.Enough()) {
      if (!ended) process_system::Kill(child);
      outcome.Killed = true;
      break;
    }
  }
  outcome.ExitCode = outcome.Killed ? -1 : process_system::ExitCode(child);
}

}  // namespace

Outcome RunAndCapture(const std::string& commandLine, const TCaptureOptions& options,
                      TCaptureOutcome& outcome) {
  outcome = TCaptureOutcome();
  Outcome started;
  const process_system::ChildPtr child =
      process_system::StartCommandLine(commandLine, options.HiddenVariables, started);
  if (child) Capture(*child, options, outcome);
  return started;
}

Outcome RunAndCapture(const std::string& program, const std::vector<std::string>& args,
                      const TCaptureOptions& options, TCaptureOutcome& outcome) {
  outcome = TCaptureOutcome();
  Outcome started;
  const process_system::ChildPtr child =
      process_system::StartProgram(program, args, options.HiddenVariables, started);
  if (child) Capture(*child, options, outcome);
  return started;
}

std::string TCapturedTextDecoder::Decode(std::string_view bytes) {
  pending_.append(bytes);
  const size_t whole = process_system::WholeCharacters(pending_);
  std::string text = process_system::OutputText(std::string_view(pending_).substr(0, whole));
  pending_.erase(0, whole);
  return text;
}

// Decode leaves at most one unfinished character behind.
std::string TCapturedTextDecoder::Finish() {
  std::string text = pending_.empty() ? std::string() : std::string("?");
  pending_.clear();
  return text;
}

std::optional<std::string> QuoteCommandLine(const std::vector<std::string>& args) {
  if (args.empty() || args[0].find('"') != std::string::npos) return std::nullopt;
  std::string line = "\"" + args[0] + "\"";
  for (size_t i = 1; i < args.size(); ++i) {
    line += ' ';
    if (Plain(args[i]))
      line += args[i];
    else
      AppendQuoted(line, args[i]);
  }
  return line;
}

}  // namespace korvane::platform

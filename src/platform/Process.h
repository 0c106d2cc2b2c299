// Running an outside program hidden and capturing what it writes on its
// standard output, while the caller's window keeps handling its events.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Outcome.h"

namespace korvane::platform {

// The output arrives in reads of at most this many bytes.
constexpr size_t kCaptureChunkBytes = 2400;
// While the program runs, the caller is given control back this often.
constexpr int kCapturePollMs = 100;
// A program still running after this long is killed: a tool that hangs must
// not stop the agent for good.
constexpr int kCaptureKillAfterMs = 60000;

struct TCaptureOptions {
  // Each read of the program's standard output, as the bytes came (at most
  // kCaptureChunkBytes, never empty), in order.
  std::function<void(std::string_view bytes)> OnChunk;
  // Called every kCapturePollMs while the program runs (a window handles its
  // pending events there); empty: nothing to do between the waits.
  std::function<void()> OnPoll;
  // The bound after which the program is killed.
  int KillAfterMs = kCaptureKillAfterMs;
  // Asked after each OnChunk; when it answers true, the caller wants no more
  // of the output: the program is killed at once (outcome.Killed) and the
  // call returns. Empty: the output is read to its end.
  std::function<bool()> Enough;
  // Environment variables the program does not receive (the agent's own
  // passwords): it gets the agent's environment without them.
  std::vector<std::string> HiddenVariables;
};

// How a program that was started ended.
struct TCaptureOutcome {
  bool Killed = false;  // the program was killed: still running at the bound, or Enough
  int ExitCode = -1;    // its exit status; -1 when killed or ended by a signal
};

// Starts `commandLine` (Windows-1252) without a shell and without a window:
// the program is the first argument, found as the system finds programs,
// the arguments are split by the rules of SplitCommandLine and never
// interpreted by a shell. Its standard input reads nothing, its standard
// output goes to the caller through OnChunk, its standard error stays the
// caller's. Returns when the program has ended and its output is read to the
// end, or when it has been killed at the bound; the program is always reaped
// and every handle is closed on every path.
// A failure (Outcome.h), with its reason and the system's code, when the pipe
// cannot be made or the program cannot be started (a program that does not
// exist included): OnChunk and OnPoll are then never called.
Outcome RunAndCapture(const std::string& commandLine, const TCaptureOptions& options,
                      TCaptureOutcome& outcome);

// Starts exactly the program file `program` (Windows-1252), with `args` as its
// arguments, one each, never split again and never read by a shell. The
// program is taken as the path it is: it is never looked for on the PATH or
// beside the agent (on Windows, it is the application name and the command
// line is QuoteCommandLine of the program and `args`, which the program
// splits back into exactly `args`). Otherwise as the overload above: a
// failure when the program cannot be started, a program name that no command
// line can carry included.
Outcome RunAndCapture(const std::string& program, const std::vector<std::string>& args,
                      const TCaptureOptions& options, TCaptureOutcome& outcome);

// A command line split into its arguments the way Windows programs split
// theirs, so that one configuration text means the same on every system:
// - the first argument (the program) runs to the first blank (space or tab),
//   or, when it begins with a double quote, to the next double quote, which
//   ends it; its backslashes are plain characters;
// - the others are separated by blanks outside double quotes; a double quote
//   opens or closes a quoted part and is dropped; inside a quoted part two
//   double quotes give one;
// - 2n backslashes before a double quote give n backslashes and the quote
//   acts as above; 2n+1 give n backslashes and a literal double quote;
//   backslashes before anything else are plain characters.
// A command line that begins with a blank has an empty first argument.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The command line that SplitCommandLine splits back into exactly `args`, the
// program first: the program in double quotes (a file name holds no double
// quote, and its backslashes stay plain characters); each argument as it is
// when it holds no blank and no double quote and is not empty, else in double
// quotes, where a double quote is written \" and the backslashes before a
// double quote (the closing one included) are doubled. Nothing when the
// program's name holds a double quote: no command line can carry it.
std::optional<std::string> QuoteCommandLine(const std::vector<std::string>& args);

// The text of a captured program's output as the agent's Windows-1252: the
// output is in the system's encoding for console programs. Chunks are
// converted as they come; a character whose bytes are split between two
// chunks is held back until its end arrives, so that it is never garbled.
class TCapturedTextDecoder {
 public:
  // The Windows-1252 text of the whole characters received so far and not
  // yet given; an unfinished character at the end waits for the next chunk.
  std::string Decode(std::string_view bytes);
  // What is left once the output has ended: an unfinished character, given
  // as "?" since it cannot be read.
  std::string Finish();

 private:
  std::string pending_;
};

}  // namespace korvane::platform

// Running an outside tool hidden and keeping what it writes on its standard
// output, for the checks that report a tool's output.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "checks/Memo.h"
#include "platform/Process.h"

namespace korvane {

struct TCheckRun;

// The most of a tool's output one capture keeps. A header report is some 40
// lines of a few dozen bytes; these leave a wide margin for any report a
// status line carries, and bound the memory a tool that talks without end
// can take. Once they are reached the tool is killed: nothing more of its
// output would be kept.
constexpr size_t kCaptureMaxLines = 2000;
constexpr size_t kCaptureMaxBytes = 256 * 1024;
// The line that takes the place of the dropped ones.
extern const char* const kCaptureCutMarker;

// Starts `commandLine` hidden, without a shell (platform/Process.h), and
// appends its standard output, as the agent's Windows-1252 text, to the text
// of `buffer`. While the tool runs, the run's ProcessMessages hook is called
// every 100 ms, so that a window stays responsive; the window keeps a second
// report run from starting meanwhile. A tool still running after
// `killAfterMs` is killed; what it wrote until then is kept.
// Of the output, the first kCaptureMaxLines lines within kCaptureMaxBytes
// are kept (a line the byte bound cuts is kept up to it); when anything is
// dropped, the line kCaptureCutMarker ends what was kept.
// False, `buffer` unchanged, when the tool could not be started (no error:
// the caller reports what there is).
bool CaptureCommandOutput(TCheckRun& run, const std::string& commandLine, TMemo& buffer,
                          int killAfterMs = platform::kCaptureKillAfterMs);

// The same for exactly the program file `program` with `args` as its
// arguments, one each (platform/Process.h): never looked for on the PATH,
// never split again. The tool gets the agent's environment without the
// variables named in `hiddenVariables` (those that hold passwords).
bool CaptureCommandOutput(TCheckRun& run, const std::string& program,
                          const std::vector<std::string>& args, TMemo& buffer,
                          int killAfterMs = platform::kCaptureKillAfterMs,
                          const std::vector<std::string>& hiddenVariables = {});

}  // namespace korvane

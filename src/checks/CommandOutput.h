// Running an outside tool hidden and keeping what it writes on its standard
// output, for the checks that report a tool's output.
#pragma once

#include <string>

#include "checks/Memo.h"
#include "platform/Process.h"

namespace korvane {

struct TCheckRun;

// Starts `commandLine` hidden, without a shell (platform/Process.h), and
// appends its standard output, as the agent's Windows-1252 text, to the text
// of `buffer`. While the tool runs, the run's ProcessMessages hook is called
// every 100 ms, so that a window stays responsive; the window keeps a second
// report run from starting meanwhile. A tool still running after
// `killAfterMs` is killed; what it wrote until then is kept.
// False, `buffer` unchanged, when the tool could not be started (no error:
// the caller reports what there is).
bool CaptureCommandOutput(TCheckRun& run, const std::string& commandLine, TMemo& buffer,
                          int killAfterMs = platform::kCaptureKillAfterMs);

}  // namespace korvane

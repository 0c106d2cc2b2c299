// The agent without a window: start-up, then a tick every TimerRun.Interval
// after the end of the previous one, until a stop request or a termination.
#pragma once

#include <functional>

#include "app/Korvane01.h"
#include "app/Startup.h"

namespace korvane {

// Idles for up to the given milliseconds between ticks; true when the program
// was asked to stop (it then stops before the next tick, never inside one).
using TIdleWait = std::function<bool(int milliseconds)>;

enum class TRunMode { Once, Continuous };

// Runs the program's life on the model and gives the process exit status:
// 0 after a stop request, or after a single tick (Once) whose report runs went
// without error; 1 when start-up or a tick asked the application to terminate;
// 2 when start-up failed, since without a window there is nothing left to keep
// open; 3 after a single tick in which a report run logged an error (a
// configuration file missing or malformed, a refused name, a status file that
// could not be written or put in place). The first that applies of 2, 1, 3.
// Meanwhile, with no logger configured, errors (level 5 and below) go to
// standard error.
int RunHeadless(TFormKorvane& form, TStartupShell& shell, TRunMode mode, const TIdleWait& idle);

}  // namespace korvane

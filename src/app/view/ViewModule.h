// The window is a module of its own (korvane_view beside the executable),
// loaded only when a window is wanted: the agent without a window never maps
// the window toolkit or the windowing system's libraries.
//
// The module carries no copy of the agent: it is linked against the
// executable, which exports its symbols, so the model, the application logger,
// the clock and every other process-wide object the window reaches are the
// executable's own. Handing them over through a table of functions at entry
// would say the same at far greater length, for the whole model.
#pragma once

#include <optional>

#include "app/Korvane01.h"
#include "app/Startup.h"
#include "platform/StopSignals.h"

namespace korvane::view {

// Base name of the module; platform::ModuleFileName gives its file name.
inline constexpr const char* kViewModuleName = "korvane_view";
// Its one exported entry, of type TViewEntry.
inline constexpr const char* kViewEntryName = "korvane_view_run";

// Opens the display and runs the agent in its window (see RunWindow in
// KorvaneWindow.h); returns the process exit status, or kNoDisplay, having
// touched nothing, when the display cannot be opened.
using TViewEntry = int(TFormKorvane& form, TStartupShell& shell, platform::StopSignals& stop);
inline constexpr int kNoDisplay = -1;

// The executable's side. When the session names a display, loads the module
// and runs the agent in its window: gives the exit status then. Gives nothing
// when there is no window to run: no display named or none that opens (the
// usual case of a server, said nowhere), or a module missing or unusable
// (said on standard error and logged at level 5). The caller then runs the
// agent without a window.
std::optional<int> RunInWindow(TFormKorvane& form, TStartupShell& shell,
                               platform::StopSignals& stop);

}  // namespace korvane::view

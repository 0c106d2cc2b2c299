// The window of the agent, for a program that has a display: the inside of the
// window module (ViewModule.h), declared without any toolkit type, so that
// only the view's own files include FLTK.
#pragma once

#include "app/Korvane01.h"
#include "app/Startup.h"
#include "platform/StopSignals.h"

namespace korvane::view {

// True when a display is configured and could be opened; it then stays open
// for the window.
bool DisplayAvailable();

// Creates the window over the model, runs FormCreate (and with it the first
// tick), shows the window minimised and drives the one-minute timer until the
// window is closed, a stop is requested or the application is asked to
// terminate. Returns the process exit status (1 after a termination request).
int RunWindow(TFormKorvane& form, TStartupShell& shell, platform::StopSignals& stop);

}  // namespace korvane::view

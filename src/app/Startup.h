// The main window's life: FormCreate gathers the station's settings and runs
// the first tick, FormClose and FormDestroy end it. Free functions over the
// model, so that the window, the headless agent and the tests share them.
//
// Text formats: the date, time and number formats are fixed for the whole run
// by the date-time helpers themselves (support/DateTime.h: dates yyyy-mm-dd,
// times hh:nn:ss, "." as decimal separator) and never follow the system's
// regional settings, so FormCreate has nothing to set there.
#pragma once

#include <functional>
#include <string>

#include "app/Korvane01.h"

namespace korvane {

// What start-up needs from the program around the model.
struct TStartupShell {
  // The message box; without a window the message goes to standard error.
  std::function<void(const std::string& message)> ShowMessage;
};

// How FormCreate ended.
enum class TStartupResult {
  FirstTickRan,  // the timer cycle is under way (or the tick asked to terminate)
  NoBigBrother,  // no client in the registry: the application terminates
  StartupError,  // logged with its step marker; the program stays up, no timer
};

TStartupResult FormCreate(TFormKorvane& form, TStartupShell& shell);
void FormClose(TFormKorvane& form);
void FormDestroy(TFormKorvane& form);

// The settings file of the program: the executable's name with ".ini", in the
// executable's directory.
std::string SettingsFileName();

// The station's check configuration file, named as start-up and the tick name
// it (settings file, command line, the Big Brother client's registry keys);
// EInOutError when start-up would end for want of a client.
std::string StationConfigFileName();

}  // namespace korvane

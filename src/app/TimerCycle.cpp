// One tick of the agent: the shared configuration file, then the station's own.
#include <algorithm>
#include <string>

#include "app/Korvane01.h"
#include "base/Exceptions.h"
#include "config/CheckConfig.h"
#include "logging/uApplicationLogger.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "support/Application.h"

namespace korvane {
namespace {

constexpr const char* kLabelFormat = "yyyy-mm-dd hh:nn:ss";

// The shared file stands in as an old-dated placeholder until the configuration
// service supplies a real one (any server copy is then newer).
void CreatePlaceholder(const std::string& path) {
  platform::WriteFile(path, kPlaceholderText);
  if (!platform::SetFileDate(path, EncodeDateTime({2010, 1, 1, 0, 1, 0, 0})))
    throw EInOutError("Impossible de dater le fichier " + path);
}

}  // namespace

void TFormKorvane::TimerRunTimer() {
  TimerRun.Enabled = false;
  AppLogger().RetryFailedLoad();
  RunTime = platform::Now();
  LabelLastExecution.Caption = FormatDateTime(kLabelFormat, RunTime);
  RefreshView();
  std::string step;
  try {
    step = "Avant Check Config Poste";
    ConfigFileName = ApplicationExeDir() + kSharedConfigFile;
    if (!platform::FileExists(ConfigFileName) && !DryRun) CreatePlaceholder(ConfigFileName);
    const bool sharedPresent = platform::FileExists(ConfigFileName);

    step = "Avant ListHolidays";
    if (sharedPresent) RunConfigFile(false);

    step = "Après ListHolidays";
    ConfigFileName = ApplicationExeDir() + EditBB_Host.Text + ".xml";
    bool stationPresent = platform::FileExists(ConfigFileName);
    if (!stationPresent) {
      const std::string initial = ApplicationExeDir() + kInitialConfigFile;
      if (!platform::FileExists(initial)) {
        Log("Erreur: Fichier " + ConfigFileName + " absent", LogLevel::Fatal);
        Terminate();
      } else if (DryRun) {
        ConfigFileName = initial;  // read where it lies: a dry run renames nothing
        stationPresent = true;
      } else {
        stationPresent = platform::RenameFile(initial, ConfigFileName);
      }
    }
    if (stationPresent) RunConfigFile(true);

    PreviousRunTime = RunTime;
    LabelNextExecution.Caption =
        FormatDateTime(kLabelFormat, platform::Now() + TimerRun.Interval / MSecsPerDay);
    TimerRun.Enabled = true;
  } catch (const std::exception& e) {
    Log("RunTimer Error (Etape " + step + "):" + e.what(), LogLevel::Error);
    Terminate();
  }
  ++Figures.Ticks;
  // The local clock may step back (a change of the hour): no negative time.
  Figures.LastTickSeconds = std::max(0.0, (platform::Now() - RunTime) * 86400.0);
  RefreshView();
  for (const auto& hook : OnTickEnded) hook(*this);
}

void TFormKorvane::RunConfigFile(bool allowUpload) {
  Holidays.Clear();  // each file's holidays apply to that file only
  if (VerificationFichierConfig && !DryRun) VerificationFichierConfig(*this, allowUpload);
  bGoClick();
}

}  // namespace korvane

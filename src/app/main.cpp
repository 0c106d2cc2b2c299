// Program entry. With a display the agent is a minimised window; without one,
// or with --headless, the same model runs as a background agent; --once runs
// start-up and a single tick, for cron jobs and checks of an installation.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/Korvane01.h"
#include "app/RunLoop.h"
#include "app/Startup.h"
#include "app/view/ViewModule.h"
#include "platform/FileSystem.h"
#include "platform/StopSignals.h"
#include "platform/SystemText.h"
#include "support/Application.h"
#include "support/Global_Utils.h"

namespace {

bool HasFlag(const std::vector<std::string>& args, const char* flag) {
  for (const std::string& a : args)
    if (a == flag) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvane;
  // Arguments arrive in the system's encoding; inside they are Windows-1252.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(platform::FromSystemCodePage(argv[i]));
  SetCommandLine(args);
  SetApplicationTitle("Korvane");
  // The executable's path, asked of the system now, before an upgrade can
  // replace the file: the configuration lies beside it, wherever the program
  // is started from.
  static_cast<void>(ApplicationExeName());
  // A log or status file that meets a size limit is a write error the agent
  // reports and survives, as on a full disk.
  platform::FailWritesPastFileSizeLimit();
  const bool once = HasFlag(args, "--once");
  const bool headless = once || HasFlag(args, "--headless");

  // Stop requests are held from here to the very end of the process, never
  // delivered: the program ends its own way, and its loggers, which outlive
  // main, still write their last lines. The holder is therefore never freed.
  platform::StopSignals& stop = *new platform::StopSignals;
  TFormKorvane form;
  TStartupShell shell;
  if (!headless)
    if (const std::optional<int> status = view::RunInWindow(form, shell, stop)) return *status;

  shell.ShowMessage = [](const std::string& message) {
    std::fprintf(stderr, "%s\n", platform::ToSystemCodePage(message).c_str());
  };
  return RunHeadless(form, shell, once ? TRunMode::Once : TRunMode::Continuous,
                     [&stop](int ms) { return stop.Wait(ms); });
}

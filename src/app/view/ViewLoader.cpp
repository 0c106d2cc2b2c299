// The one file of view/ that is part of the executable: it loads the rest.
#include <cstdio>
#include <string>

#include "app/view/ViewModule.h"
#include "base/Win1252.h"
#include "logging/uApplicationLogger.h"
#include "platform/Display.h"
#include "platform/DynamicLibrary.h"
#include "platform/SystemText.h"
#include "support/Application.h"

namespace korvane::view {

namespace {

void ReportNoWindow(const std::string& reason) {
  const std::string message = "Fenêtre indisponible, l'agent continue sans fenêtre : " + reason;
  std::fprintf(stderr, "%s\n", platform::ToSystemCodePage(message).c_str());
  Log(message, LogLevel::Error);
}

}  // namespace

std::optional<int> RunInWindow(TFormKorvane& form, TStartupShell& shell,
                               platform::StopSignals& stop) {
  if (!platform::DisplayConfigured()) return std::nullopt;
  const std::string file = platform::ModuleFileName(kViewModuleName);
  // Where a module is bound to its program by the program's file name (a
  // Windows DLL to the executable whose import library it links), a program
  // renamed would have the system load a stranger under that name instead.
  const std::string host = KORVANE_VIEW_HOST;
  if (!host.empty() && !SameText(ExtractFileName(ApplicationExeName()), host)) {
    ReportNoWindow("le module " + file + " ne sert que le programme " + host);
    return std::nullopt;
  }
  const std::string path = ApplicationExeDir() + file;
  platform::DynamicLibrary module;
  TViewEntry* entry = nullptr;
  platform::Outcome loaded = module.Open(path);
  if (loaded.Ok()) loaded = module.Bind(entry, kViewEntryName);
  if (!loaded.Ok()) {
    ReportNoWindow(loaded.Reason());
    return std::nullopt;
  }
  // The module is closed on return: the window has put back every hook of the
  // model and the shell it set, so nothing points into it any more.
  const int status = entry(form, shell, stop);
  if (status == kNoDisplay) return std::nullopt;
  return status;
}

}  // namespace korvane::view

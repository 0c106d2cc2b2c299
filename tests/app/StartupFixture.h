// A station at start-up: nothing set in the settings holders yet, the registry
// stand-in, the command line and the message box under the test's control.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/Startup.h"
#include "fakes/SystemKit.h"
#include "support/Global_Utils.h"

namespace korvane::testkit {

class StartupFixture : public AppFixture {
 protected:
  StartupFixture() : registryEnv_("KORVANE_REGISTRY_FILE", dir.file("registry.reg")) {
    form->EditBB_Host.Text.clear();
    form->EditBB_ExternalPath.Text.clear();
    shell.ShowMessage = [this](const std::string& m) { messages.push_back(m); };
  }
  ~StartupFixture() override { SetCommandLine({}); }

  void Settings(const std::string& text) { WriteText(SettingsFileName(), text); }
  void WriteRegistry(const std::string& text) { WriteText(dir.file("registry.reg"), text); }

  // A registry export holding the Big Brother client's two keys, as
  // regedit writes it; an empty value leaves that key out.
  static std::string BigBrotherKeys(const std::string& alias, const std::string& path) {
    std::string reg = "REGEDIT4\r\n\r\n";
    const std::string base = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quest Software\\BigBrother\\bbnt";
    reg += base + "]\r\n\"Version\"=\"1.08d\"\r\n\r\n";
    if (!alias.empty()) reg += base + "\\AliasName]\r\n@=\"" + alias + "\"\r\n\r\n";
    if (!path.empty()) reg += base + "\\ExternalPath]\r\n@=\"" + Escaped(path) + "\"\r\n\r\n";
    return reg;
  }
  static std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
    return out;
  }

  TStartupShell shell;
  std::vector<std::string> messages;

 private:
  ScopedEnv registryEnv_;
};

}  // namespace korvane::testkit

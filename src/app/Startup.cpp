#include "app/Startup.h"

#include <exception>

#include "app/DeliveryHooks.h"
#include "app/status/StatusPage.h"
#include "base/Exceptions.h"
#include "base/NulText.h"
#include "checks/CheckTable.h"
#include "logging/uApplicationLogger.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "support/Application.h"
#include "support/FileInfo.h"
#include "support/Global_Utils.h"
#include "support/IniFile.h"

namespace korvane {

namespace {

constexpr const char* kHostKey = "SOFTWARE\\Quest Software\\BigBrother\\bbnt\\AliasName";
constexpr const char* kPathKey = "SOFTWARE\\Quest Software\\BigBrother\\bbnt\\ExternalPath";

// The Windows rule: the extension is the text from the last "." of the file
// name on; a name without one (a Linux executable) simply gets Ext.
std::string WithExtension(const std::string& name, const std::string& ext) {
  const size_t dot = name.find_last_of('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

// Reads the settings file once, fills the holders it sets and gives it back
// for the settings read later on (an empty one when there is no file: the
// environment may still give the database credentials).
TIniFile ReadSettingsFile(TFormKorvane& form) {
  const std::string name = SettingsFileName();
  TIniFile ini = platform::FileExists(name) ? TIniFile(name) : TIniFile::FromText("");
  ReadCheckSettings(form, ini);
  form.EditBB_Host.Text = ini.ReadString("Config", "host", "");
  form.EditBB_ExternalPath.Text = ini.ReadString("Config", "dir", "");
  form.EditBB_WebProxy.Text = ini.ReadString("Config", "webproxy", "");
  return ini;
}

// An argument's value that holds a NUL byte is refused, as the settings file
// and the registry refuse theirs: each becomes a name or a path.
void ReadArgument(const char* name, TEdit& edit) {
  std::string value;
  if (!GetParamValue(name, value)) return;
  if (HasNul(value)) throw EConvertError(NulRefused("l'argument " + std::string(name) + "="));
  edit.Text = std::move(value);
}

void ReadCommandLine(TFormKorvane& form) {
  ReadArgument("host", form.EditBB_Host);
  ReadArgument("dir", form.EditBB_ExternalPath);
  ReadArgument("webproxy", form.EditBB_WebProxy);
}

// The Big Brother client's own keys, the last resort for host and path.
// False when the client is not installed.
bool ReadBigBrotherRegistry(TFormKorvane& form) {
  platform::TRegistry reg(platform::RootKey::LocalMachine);
  if (!reg.OpenKeyReadOnly(kHostKey)) return false;
  form.EditBB_Host.Text = reg.ReadString("");
  reg.CloseKey();
  if (reg.OpenKeyReadOnly(kPathKey)) {
    form.EditBB_ExternalPath.Text = reg.ReadString("");
    reg.CloseKey();
  }
  return true;
}

// The proxy setting as the log shows it: a password written in it
// ("user:secret@host", "http://user:secret@host:3128") becomes "****". The
// user information ends at the last "@", so a password holding "@" or "/" is
// hidden whole; the user name and the host stay, to tell settings apart.
std::string ProxyShown(const std::string& proxy) {
  const size_t at = proxy.rfind('@');
  if (at == std::string::npos) return proxy;
  const size_t scheme = proxy.find("://");
  const size_t user = scheme != std::string::npos && scheme < at ? scheme + 3 : 0;
  const size_t colon = proxy.find(':', user);
  if (colon == std::string::npos || colon > at) return proxy;
  return proxy.substr(0, colon + 1) + "****" + proxy.substr(at);
}

}  // namespace

std::string SettingsFileName() {
  return ApplicationExeDir() + WithExtension(ExtractFileName(ApplicationExeName()), ".ini");
}

std::string StationConfigFileName() {
  TFormKorvane form;
  static_cast<void>(ReadSettingsFile(form));
  ReadCommandLine(form);
  if (form.EditBB_Host.Text.empty() && form.EditBB_ExternalPath.Text.empty() &&
      !ReadBigBrotherRegistry(form))
    throw EInOutError("Pas de BigBrother d'installé (selon les registres)");
  return ApplicationExeDir() + form.EditBB_Host.Text + ".xml";
}

TStartupResult FormCreate(TFormKorvane& form, TStartupShell& shell) {
  std::string step = "Début";
  try {
    form.cbResultEmail.Checked = false;
    form.cbResultWebService.Checked = false;
    // Read here, so that a damaged version record is this step's error line
    // rather than the end of the program.
    form.SetVersionText(GetFileVersionString(ApplicationExeName()));
    form.Caption = "Korvane Version " + form.VersionText();
    Log("Ouverture " + form.Caption, LogLevel::Lifecycle);

    const TIniFile settings = ReadSettingsFile(form);
    ReadCommandLine(form);
    Log("Proxy: " + ProxyShown(form.EditBB_WebProxy.Text), LogLevel::Lifecycle);
    form.HTTPBuilder.HTTPWebNode.Agent =
        ExtractFileName(ApplicationExeName()) + "/" + form.VersionText();
    form.HTTPBuilder.HTTPWebNode.Proxy = form.EditBB_WebProxy.Text;
    TDeliverySettings delivery = ReadDeliverySettings(settings);
    const TMailAddressCheck mailCheck = CheckResultMailAddresses(delivery);
    for (const std::string& refusal : mailCheck.Refusals) Log(refusal, LogLevel::Error);
    InstallDeliveryHooks(
        form, delivery,
        ConfigServiceOf(form.HTTPBuilder.HTTPWebNode, delivery.ConfigServiceHost, form));
    // Without e-mail the status files stay for the Big Brother client (or
    // the service's forwarding), as if ResultFileViaEmail were not there.
    if (mailCheck.MailOff) form.SendResultViaEmail = nullptr;
    InstallBBDelivery(form, delivery.BBServer);
    form.LastResults.Clear();

    step = "Avant Check registry";
    if (form.EditBB_Host.Text.empty() && form.EditBB_ExternalPath.Text.empty() &&
        !ReadBigBrotherRegistry(form)) {
      Log("Pas de BigBrother d'installé (selon les registres)", LogLevel::Fatal);
      if (shell.ShowMessage) shell.ShowMessage("Pas de BigBrother d'installé");
      form.Terminate();
      return TStartupResult::NoBigBrother;
    }

    form.PreviousRunTime = TDateTime(-1.0);
    form.LabelNextExecution.Caption = FormatDateTime("yyyy-mm-dd hh:nn:ss", platform::Now());
    // A dry run shows its status files on standard output and serves nothing.
    if (!form.DryRun) StartStatusPage(form, settings.ReadString("StatusPage", "Listen", ""));
  } catch (const std::exception& e) {
    Log("FormCreate Error (Etape " + step + "):" + e.what(), LogLevel::Error);
    return TStartupResult::StartupError;
  }
  // The tick handles its own errors.
  form.TimerRunTimer();
  return TStartupResult::FirstTickRan;
}

void FormClose(TFormKorvane& /*form*/) {
  Log("Fermeture Korvane", LogLevel::Lifecycle);
}

void FormDestroy(TFormKorvane& form) {
  form.StatusPage.reset();  // its thread ends here, before the lists go
  form.LastResults.Clear();
  form.Holidays.Clear();
}

}  // namespace korvane

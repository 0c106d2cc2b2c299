#include <gtest/gtest.h>

#include "StartupFixture.h"
#include "checks/database/DatabaseSession.h"
#include "platform/VersionResource.h"

namespace korvane::testkit {
namespace {

class Startup : public StartupFixture {};

// Where host and external path come from, in the order the station is read.
// "@BB@" stands for the scratch external directory.
struct SettingsCase {
  const char* name;
  const char* settings;  // settings file content, nullptr: no file
  std::vector<std::string> args;
  const char* alias;  // registry keys; nullptr: no export at all, "": key left out
  const char* path;
  const char* host;  // expected settings holders
  const char* dir;
  const char* proxy;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) {
  *os << c.name;
}

const SettingsCase kSettingsCases[] = {
    {"SettingsFileOnly",
     "[Config]\r\nhost=POSTE1\r\ndir=@BB@\r\nwebproxy=proxy:3128\r\n",
     {},
     "REGHOST",
     "/reg",
     "POSTE1",
     "@BB@",
     "proxy:3128"},
    {"CommandLineOverSettingsFile",
     "[Config]\nhost=POSTE9\ndir=@BB@\nwebproxy=old:1\n",
     {"HOST=POSTE1", "webproxy=new:2", "verbose"},
     nullptr,
     nullptr,
     "POSTE1",
     "@BB@",
     "new:2"},
    {"HostWithoutPathLeavesRegistryUnread",
     "[config]\nHost=POSTE1\n",
     {},
     "REGHOST",
     "/reg",
     "POSTE1",
     "",
     ""},
    {"PathWithoutHostLeavesRegistryUnread",
     nullptr,
     {"dir=@BB@"},
     "REGHOST",
     "/reg",
     "",
     "@BB@",
     ""},
    {"RegistryWhenHostAndPathAreEmpty",
     "[Config]\nwebproxy=p:8080\n",
     {},
     "POSTE1",
     "@BB@",
     "POSTE1",
     "@BB@",
     "p:8080"},
    {"RegistryHostWithoutPath", nullptr, {}, "POSTE1", "", "POSTE1", "", ""},
};

class StartupSettings : public StartupFixture, public ::testing::WithParamInterface<SettingsCase> {
 protected:
  std::string Sub(std::string s) const {
    for (size_t at; (at = s.find("@BB@")) != std::string::npos;) s.replace(at, 4, bb());
    return s;
  }
};

TEST_P(StartupSettings, FillsTheSettingsHoldersAndRunsTheFirstTick) {
  const SettingsCase& c = GetParam();
  // A case whose host comes from the registry needs one the test can write.
  if (c.alias && std::string(c.host) == c.alias) {
    if (const std::string why = NoRegistryStandInReason(); !why.empty()) GTEST_SKIP() << why;
  }
  if (c.settings) Settings(Sub(c.settings));
  std::vector<std::string> args;
  for (const auto& a : c.args) args.push_back(Sub(a));
  SetCommandLine(args);
  if (c.alias) WriteRegistry(BigBrotherKeys(c.alias, Sub(c.path)));
  // Without an external directory nothing may be published (it would go to "/").
  const bool publishes = std::string(c.dir) == "@BB@";
  WriteText(bin() + Sep() + std::string(c.host) + ".xml",
            publishes ? "<r><OutputFile name=\"poste\"/></r>" : "<r/>");
  clock.Set(At(2024, 3, 5, 9, 30, 0));

  EXPECT_EQ(FormCreate(*form, shell), TStartupResult::FirstTickRan);
  EXPECT_EQ(form->EditBB_Host.Text, c.host);
  EXPECT_EQ(form->EditBB_ExternalPath.Text, Sub(c.dir));
  EXPECT_EQ(form->EditBB_WebProxy.Text, c.proxy);
  EXPECT_EQ(form->HTTPBuilder.HTTPWebNode.Proxy, c.proxy);
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(form->TerminateRequested);
  // The first tick ran at once and re-armed the timer.
  EXPECT_EQ(form->PreviousRunTime, At(2024, 3, 5, 9, 30, 0));
  EXPECT_TRUE(form->TimerRun.Enabled);
  EXPECT_TRUE(Exists(bin() + Sep() + "all_clients.xml"));
  EXPECT_EQ(Published("poste"), publishes);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupSettings, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, OpensWithCaptionVersionAndProxyLines) {
  form->cbResultEmail.Checked = form->cbResultWebService.Checked = true;
  form->LastResults.SetValue("Ancien", "&green X");
  Settings("[Config]\nhost=POSTE1\ndir=" + bb() + "\nwebproxy=proxy.lan:3128\n");
  WriteText(bin() + Sep() + "POSTE1.xml", "<r/>");

  ASSERT_EQ(FormCreate(*form, shell), TStartupResult::FirstTickRan);
  ASSERT_FALSE(form->VersionText().empty());
  EXPECT_EQ(form->Caption, "Korvane Version " + form->VersionText());
  const std::vector<std::string> expected = {"Ouverture Korvane Version " + form->VersionText(),
                                             "Proxy: proxy.lan:3128"};
  EXPECT_EQ(log->AtLevel(100), expected);
  EXPECT_FALSE(form->cbResultEmail.Checked);
  EXPECT_FALSE(form->cbResultWebService.Checked);
  EXPECT_EQ(form->LastResults.Count(), 0u);
  // The executable's file name as it is, extension included where it has one.
  EXPECT_EQ(form->HTTPBuilder.HTTPWebNode.Agent,
            ExtractFileName(exe()) + "/" + form->VersionText());
  EXPECT_EQ(form->HTTPBuilder.HTTPWebNode.Proxy, "proxy.lan:3128");
}

// The log never shows a password written in the proxy setting; the client
// still gets the setting unchanged.
TEST_F(Startup, TheProxyLineHidesAPasswordOfTheSetting) {
  struct Case {
    const char* proxy;
    const char* line;
  };
  const Case cases[] = {
      {"", "Proxy: "},
      {"proxy.lan:3128", "Proxy: proxy.lan:3128"},
      {"user:secret@host:3128", "Proxy: user:****@host:3128"},
      {"http://user:secret@host", "Proxy: http://user:****@host"},
      {"http://user:secret@host:3128/", "Proxy: http://user:****@host:3128/"},
      {"socks5h://u:p@ss/w:rd@host:1080", "Proxy: socks5h://u:****@host:1080"},
      {":secret@host", "Proxy: :****@host"},
      {"user@host:3128", "Proxy: user@host:3128"},
      {"http://user@host:3128", "Proxy: http://user@host:3128"},
  };
  WriteText(bin() + Sep() + "POSTE1.xml", "<r/>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy);
    form = std::make_unique<TFormKorvane>();
    log->Lines.clear();
    log->Levels.clear();
    Settings("[Config]\nhost=POSTE1\ndir=" + bb() + "\nwebproxy=" + c.proxy + "\n");
    ASSERT_EQ(FormCreate(*form, shell), TStartupResult::FirstTickRan);
    ASSERT_EQ(log->AtLevel(100).size(), 2u);
    EXPECT_EQ(log->AtLevel(100)[1], c.line);
    EXPECT_EQ(form->HTTPBuilder.HTTPWebNode.Proxy, c.proxy);
  }
}

TEST_F(Startup, WithoutBigBrotherTheProgramEndsBeforeAnyTick) {
  for (const bool exportPresent : {false, true}) {
    SCOPED_TRACE(exportPresent ? "export without the client's keys" : "no export at all");
    if (exportPresent) WriteRegistry("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n");
    log->Lines.clear();
    log->Levels.clear();
    messages.clear();
    form->TerminateRequested = false;

    EXPECT_EQ(FormCreate(*form, shell), TStartupResult::NoBigBrother);
    EXPECT_EQ(log->AtLevel(1),
              std::vector<std::string>{"Pas de BigBrother d'installé (selon les registres)"});
    EXPECT_EQ(messages, std::vector<std::string>{"Pas de BigBrother d'installé"});
    EXPECT_TRUE(form->TerminateRequested);
    EXPECT_FALSE(form->TimerRun.Enabled);
    EXPECT_FALSE(Exists(bin() + Sep() + "all_clients.xml"));
    EXPECT_EQ(form->PreviousRunTime, TDateTime(-1.0));
  }
}

TEST_F(Startup, ErrorIsLoggedWithItsStepAndLeavesTheTimerOff) {
  if (const std::string why = NoRegistryStandInReason(); !why.empty()) GTEST_SKIP() << why;
  // A registry export that is not one: the administrator's mistake shows.
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n");
  EXPECT_EQ(FormCreate(*form, shell), TStartupResult::StartupError);
  EXPECT_EQ(log->AtLevel(5),
            std::vector<std::string>{"FormCreate Error (Etape Avant Check registry):Fichier de "
                                     "registre non reconnu (en-tête \"[HKEY_LOCAL_MACHINE\\"
                                     "SOFTWARE]\")"});
  EXPECT_FALSE(form->TerminateRequested);
  EXPECT_FALSE(form->TimerRun.Enabled);
  EXPECT_FALSE(Exists(bin() + Sep() + "all_clients.xml"));
  EXPECT_TRUE(messages.empty());
}

// A copy of the running program whose version record is damaged: its bytes are
// found in the file and the signature that opens them is spoilt.
std::string CopyWithDamagedVersion(const std::string& to) {
  const std::string exe = platform::ExecutablePath();
  std::string bytes;
  EXPECT_TRUE(platform::ReadFile(exe, bytes));
  const auto block = platform::ReadVersionBlock(exe);
  EXPECT_TRUE(block && !block->empty());
  const size_t at = block ? bytes.find(*block) : std::string::npos;
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) bytes[at] = static_cast<char>(bytes[at] ^ 0xFF);
  platform::WriteFile(to, bytes);
  return to;
}

TEST_F(Startup, DamagedVersionRecordIsAStartupErrorOfTheFirstStep) {
  SetApplicationExeName(CopyWithDamagedVersion(bin() + Sep() + "korvane"));
  TFormKorvane damaged;
  Settings("[Config]\nhost=POSTE1\ndir=" + bb() + "\n");  // the copy's own settings file
  WriteText(bin() + Sep() + "POSTE1.xml", "<r><OutputFile name=\"poste\"/></r>");

  EXPECT_EQ(FormCreate(damaged, shell), TStartupResult::StartupError);
  EXPECT_EQ(log->AtLevel(5), std::vector<std::string>{"FormCreate Error (Etape Début):Fixed file "
                                                      "info not available"});
  EXPECT_TRUE(log->AtLevel(100).empty());  // no "Ouverture" line without a caption
  EXPECT_FALSE(damaged.TerminateRequested);
  EXPECT_FALSE(damaged.TimerRun.Enabled);
  EXPECT_FALSE(Exists(bin() + Sep() + "all_clients.xml"));
  EXPECT_FALSE(Published("poste"));
}

// A NUL byte would cut the name the system sees ("<bb>/V\0x" is "<bb>/V" to it),
// so a setting that holds one, wherever it comes from, stops the start-up.
TEST_F(Startup, SettingWithANulByteIsRefused) {
  const std::string nul(1, '\0');
  const struct {
    const char* name;
    std::string settings;  // empty: no settings file
    std::vector<std::string> args;
    std::string registry;  // empty: no export
    std::string error;     // the level-5 line after "FormCreate Error (Etape "
  } cases[] = {
      {"settings file dir",
       "[Config]\nhost=POSTE1\ndir=@BB@/V" + nul + "x\n",
       {},
       "",
       "Début):Caractère NUL refusé dans [Config] dir de @INI@"},
      {"settings file host",
       "[Config]\nhost=POSTE1" + nul + "/../V\ndir=@BB@\n",
       {},
       "",
       "Début):Caractère NUL refusé dans [Config] host de @INI@"},
      {"settings file proxy",
       "[Config]\nhost=POSTE1\ndir=@BB@\nwebproxy=p" + nul + "x\n",
       {},
       "",
       "Début):Caractère NUL refusé dans [Config] webproxy de @INI@"},
      {"command line dir",
       "[Config]\nhost=POSTE1\n",
       {"dir=@BB@/V" + nul + "x"},
       "",
       "Début):Caractère NUL refusé dans l'argument dir="},
      {"registry path",
       "",
       {},
       "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quest Software\\BigBrother\\bbnt\\AliasName]\r\n"
       "@=\"POSTE1\"\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quest Software\\BigBrother\\bbnt\\"
       "ExternalPath]\r\n@=\"@BB@/V" +
           nul + "x\"\r\n",
       "Avant Check registry):Caractère NUL refusé dans la valeur '' de HKEY_LOCAL_MACHINE\\"
       "SOFTWARE\\Quest Software\\BigBrother\\bbnt\\ExternalPath"},
  };
  auto sub = [&](std::string s) {
    for (size_t at; (at = s.find("@BB@")) != std::string::npos;) s.replace(at, 4, bb());
    for (size_t at; (at = s.find("@INI@")) != std::string::npos;)
      s.replace(at, 5, SettingsFileName());
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The registry's case needs a registry the test can write (NoRegistryStandInReason).
    if (!c.registry.empty() && !NoRegistryStandInReason().empty()) continue;
    static_cast<void>(platform::DeleteFile(SettingsFileName()));
    static_cast<void>(platform::DeleteFile(dir.file("registry.reg")));
    if (!c.settings.empty()) Settings(sub(c.settings));
    if (!c.registry.empty()) WriteRegistry(sub(c.registry));
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(sub(a));
    SetCommandLine(args);
    // The file the cut name would reach, and a station file that publishes.
    WriteText(bb() + Sep() + "V", "keep");
    WriteText(bin() + Sep() + "POSTE1.xml", "<r><OutputFile name=\"poste\"/></r>");
    form = std::make_unique<TFormKorvane>();
    log->Lines.clear();
    log->Levels.clear();

    EXPECT_EQ(FormCreate(*form, shell), TStartupResult::StartupError);
    EXPECT_EQ(log->AtLevel(5), std::vector<std::string>{sub("FormCreate Error (Etape " + c.error)});
    EXPECT_FALSE(form->TimerRun.Enabled);
    EXPECT_EQ(ReadText(bb() + Sep() + "V"), "keep");
    EXPECT_FALSE(Exists(bin() + Sep() + "all_clients.xml"));
  }
}

TEST_F(Startup, RegistryValueOfAnotherTypeIsAStartupError) {
  if (const std::string why = NoRegistryStandInReason(); !why.empty()) GTEST_SKIP() << why;
  WriteRegistry(
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quest Software\\BigBrother\\bbnt\\AliasName]\r\n"
      "@=dword:00000001\r\n");
  EXPECT_EQ(FormCreate(*form, shell), TStartupResult::StartupError);
  EXPECT_EQ(log->AtLevel(5),
            std::vector<std::string>{"FormCreate Error (Etape Avant Check "
                                     "registry):Type de données incorrect pour ''"});
}

TEST_F(Startup, CloseLogsTheEndAndDestroyReleasesTheLists) {
  form->LastResults.SetValue("A", "&green A");
  form->Holidays.SetValue("2024-12-25", "Noel");
  FormClose(*form);
  FormDestroy(*form);
  EXPECT_EQ(log->AtLevel(100), std::vector<std::string>{"Fermeture Korvane"});
  EXPECT_EQ(form->LastResults.Count(), 0u);
  EXPECT_EQ(form->Holidays.Count(), 0u);
}

TEST_F(Startup, SettingsFileIsTheExecutableNameWithIni) {
  const struct {
    const char* exe;
    const char* ini;
  } cases[] = {{"/opt/korvane/korvane", "/opt/korvane/korvane.ini"},
               {"/opt/k.d/Korvane.exe", "/opt/k.d/Korvane.ini"},
               {"/opt/k.d/korvane-2", "/opt/k.d/korvane-2.ini"}};
  for (const auto& c : cases) {
    SetApplicationExeName(c.exe);
    EXPECT_EQ(SettingsFileName(), c.ini) << c.exe;
  }
}

TEST_F(Startup, GoRightAfterATickRecallsTheLastResultsWithoutPublishing) {
  WriteText(data() + Sep() + "a.log", "x");
  Settings("[Config]\nhost=POSTE1\ndir=" + bb() + "\n");
  WriteText(bin() + Sep() + "POSTE1.xml",
            "<r><OutputFile name=\"poste\"><Test Description=\"Fichiers\" type=\"10\"><Path>" +
                data() + Sep() + "*.log</Path></Test></OutputFile></r>");
  clock.Set(At(2024, 3, 5, 9, 30, 0));
  ASSERT_EQ(FormCreate(*form, shell), TStartupResult::FirstTickRan);
  ASSERT_TRUE(Published("poste"));
  const std::string lastResult = form->LastResults.Value("Fichiers");
  ASSERT_NE(lastResult.find("(09:30:00)"), std::string::npos) << lastResult;
  ASSERT_TRUE(platform::DeleteFile(bb() + Sep() + "poste"));
  log->Lines.clear();

  clock.AdvanceSeconds(5);
  form->bGoClick();
  EXPECT_FALSE(Published("poste"));
  EXPECT_TRUE(log->Contains("--Dernier test trop récent (RunEach=5)"));
  EXPECT_FALSE(log->Contains("On effectue le test"));
  EXPECT_EQ(form->LastResults.Value("Fichiers"), lastResult);
  EXPECT_EQ(form->ListBoxReturn.Count(), 0u);  // emptied at the end of the group
}

}  // namespace
}  // namespace korvane::testkit

namespace korvane::testkit {
namespace {

// The database credentials come from the settings file's [Database] section,
// and none of them reaches the log.
TEST_F(Startup, DatabaseCredentialsFromTheSettingsFile) {
  Settings("[Config]\nhost=POSTE1\ndir=" + bb() +
           "\n[Database]\nDatabaseUserPassword=User7pass\nDatabaseAdminPassword=Admin7pass\n"
           "DatabaseAdminFallbackPassword=Back7pass\n");
  WriteText(bin() + Sep() + "POSTE1.xml", "<r/>");
  ASSERT_EQ(FormCreate(*form, shell), TStartupResult::FirstTickRan);
  EXPECT_EQ(DatabaseState(*form).Settings.DatabaseUserPassword, "User7pass");
  EXPECT_EQ(DatabaseState(*form).Settings.DatabaseAdminPassword, "Admin7pass");
  EXPECT_EQ(DatabaseState(*form).Settings.DatabaseAdminFallbackPassword, "Back7pass");
  for (const std::string& line : log->Lines) EXPECT_EQ(line.find("7pass"), std::string::npos);
}

}  // namespace
}  // namespace korvane::testkit

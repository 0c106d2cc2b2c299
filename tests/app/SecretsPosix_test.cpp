// No password of the settings reaches anything the agent shows, writes or
// hands on: log lines, status files, the window's lists, standard error, and
// the arguments and environment of the programs it starts. Two ticks of the
// real start-up and timer cycle, where every password is used and the logins
// fail where they can: a wrong mailbox password at the real POP3 server, a
// server that repeats the password in its refusal, a database login refused,
// a configuration service reached through a proxy that holds a password and
// does not answer. The database passwords come from the environment, as a
// service gives them, and the settings file holds other ones for the same
// keys. The header tool of type 47 is a script that writes its arguments and
// its environment, which thus land in the status file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/RunLoop.h"
#include "app/StartupFixture.h"
#include "checks/database/DatabaseChecks.h"
#include "checks/database/DatabaseSession.h"
#include "fakes/Peers.h"
#include "fakes/ScriptedServer.h"
#include "logging/uApplicationLogger.h"

namespace korvane::testkit {
namespace {

namespace fs = std::filesystem;

// What the window shows, as it is at each refresh.
class ListsSeen : public IFormView {
 public:
  explicit ListsSeen(const TFormKorvane& form) : form_(form) {}
  void Refresh() override {
    for (const TStringList* list : {&form_.ListBoxReturn, &form_.ListBoxValidation,
                                    &form_.ListBoxPerfData, &form_.LastResults})
      Text += list->Text();
    Text += form_.LabelLastExecution.Caption + form_.LabelNextExecution.Caption + form_.Caption;
    ++Refreshes;
  }
  std::string Text;
  int Refreshes = 0;

 private:
  const TFormKorvane& form_;
};

class Secrets : public StartupFixture {
 protected:
  PeerSettings pop3{
      "dovecot",
      {"KORVANE_POP3_HOST", "KORVANE_POP3_PORT", "KORVANE_POP3_USER", "KORVANE_POP3_PASSWORD"}};
  PeerSettings firebird{
      "firebird", {"KORVANE_FB_DATABASE", "KORVANE_FB_SYSDBA_PASSWORD", "KORVANE_FB_READER_USER"}};
};

TEST_F(Secrets, NoPasswordInLinesStatusFilesListsOrStartedPrograms) {
  for (const PeerSettings* p : {&pop3, &firebird})
    if (!p->Ready()) GTEST_SKIP() << p->WhyNot();
  const std::string database = "localhost:" + firebird.Get("KORVANE_FB_DATABASE");
  TDatabaseSettings admin;
  admin.DatabaseAdminPassword = firebird.Get("KORVANE_FB_SYSDBA_PASSWORD");
  const std::string root = GetServerRootDirectory(database, admin);
  if (Exists(root + "bin/gstat"))
    GTEST_SKIP() << "the server's own header tool would be started, not the test's";

  // The administrator's password must be the server's, so that the header
  // tool is started; the others are refused.
  const std::vector<std::string> secrets = {
      pop3.Get("KORVANE_POP3_PASSWORD"),
      "Pop3Wr0ngx",                                // refused by the mailbox
      "Ech0edPw5",                                 // repeated by a hostile server
      "EnvUser7pw",                                // DatabaseUserPassword, refused
      firebird.Get("KORVANE_FB_SYSDBA_PASSWORD"),  // DatabaseAdminPassword
      "EnvFall9p",                                 // DatabaseAdminFallbackPassword
      "IniUser7pw",
      "IniAdmin7p",
      "IniFall9p",   // the settings file's, overridden
      "IniLine7pw",  // a database settings file's line
      "Pr0xyPw77",   // the web proxy's
  };
  ScopedEnv user("KORVANE_DATABASE_USER_PASSWORD", secrets[3]);
  ScopedEnv adminEnv("KORVANE_DATABASE_ADMIN_PASSWORD", secrets[4]);
  ScopedEnv fallback("KORVANE_DATABASE_ADMIN_FALLBACK_PASSWORD", secrets[5]);
  ScopedEnv noProxy("http_proxy", nullptr);
  // The peers' settings hold passwords too, which a station's environment
  // would not: the agent's environment holds only its own.
  ScopedEnv peerPop3("KORVANE_POP3_PASSWORD", nullptr);
  ScopedEnv peerSysdba("KORVANE_FB_SYSDBA_PASSWORD", nullptr);
  ScopedEnv peerReader("KORVANE_FB_READER_PASSWORD", nullptr);

  Settings("[Config]\nhost=POSTE1\ndir=" + bb() + "\nwebproxy=http://proxyuser:" + secrets[10] +
           "@127.0.0.1:" + std::to_string(ClosedPort()) +
           "\n[Delivery]\nConfigServiceHost=127.0.0.1:" + std::to_string(ClosedPort()) +
           "\n[Database]\nDatabaseUserPassword=" + secrets[6] + "\nDatabaseAdminPassword=" +
           secrets[7] + "\nDatabaseAdminFallbackPassword=" + secrets[8] + "\n");
  WriteText(bin() + Sep() + "plain.ini", "DatabaseName=" + database + "\r\n");
  WriteText(bin() + Sep() + "line.ini",
            "DatabaseName=" + database + "\r\npassword=" + secrets[9] + "\r\n");
  WriteText(bin() + Sep() + "all_clients.xml", "<r/>");

  // A server that greets, takes the user, and refuses the password by
  // repeating it, once for each tick.
  std::vector<std::unique_ptr<ScriptedServer>> echoing;
  for (int i = 0; i < 2; ++i)
    echoing.push_back(std::make_unique<ScriptedServer>([](ScriptedServer::Peer& peer) {
      peer.Send("+OK ready\r\n");
      if (!peer.ReadLine()) return;
      peer.Send("+OK\r\n");
      const std::optional<std::string> pass = peer.ReadLine();
      if (!pass) return;
      peer.Send("-ERR [AUTH] refused: " + *pass + "\r\n");
      if (peer.ReadLine()) peer.Send("+OK\r\n");  // QUIT
      peer.WaitForClose();
    }));

  // The header tool: its arguments and environment become its report.
  TempDir tools;
  WriteText(tools.file("fbstat"), "#!/bin/sh\necho \"arguments: $*\"\nenv\n");
  fs::permissions(tools.file("fbstat"), fs::perms::owner_all);

  const auto mail = [&](const std::string& description, const std::string& server,
                        const std::string& password) {
    return "<Test Description=\"" + description + "\" type=\"30\" runeach=\"1\"><PopSvr>" + server +
           "</PopSvr><PopUser>" + pop3.Get("KORVANE_POP3_USER") + "</PopUser><PopPass>" + password +
           "</PopPass><LimitYellow>100</LimitYellow><LimitRed>200</LimitRed></Test>";
  };
  const auto db = [&](const std::string& description, int type, const std::string& ini) {
    return "<Test Description=\"" + description + "\" type=\"" + std::to_string(type) +
           "\" runeach=\"1\"><DatabaseINI>" + ini + "</DatabaseINI><SQL>select 1 from " +
           "rdb$database</SQL><DBUser>" + firebird.Get("KORVANE_FB_READER_USER") +
           "</DBUser><LimitYellow>10</LimitYellow><LimitRed>20</LimitRed></Test>";
  };
  const std::string dovecot = pop3.Get("KORVANE_POP3_HOST") + ":" + pop3.Get("KORVANE_POP3_PORT");
  const auto station = [&](uint16_t echoPort) {
    return "<r><OutputFile name=\"courrier\">" + mail("Bon", dovecot, secrets[0]) +
           mail("Refuse", dovecot, secrets[1]) +
           mail("Echo", "127.0.0.1:" + std::to_string(echoPort), secrets[2]) +
           "</OutputFile><OutputFile name=\"base\">" + db("Lecteur", 40, "plain.ini") +
           db("Ligne", 40, "line.ini") + db("Entete", 47, bin() + Sep() + "plain.ini") +
           "</OutputFile></r>";
  };
  WriteText(bin() + Sep() + "POSTE1.xml", station(echoing[0]->Port()));

  ListsSeen lists(*form);
  form->View = &lists;
  std::string courrier, base;
  int waits = 0;
  const TIdleWait idle = [&](int ms) {
    courrier += ReadText(bb() + Sep() + "courrier");
    base += ReadText(bb() + Sep() + "base");
    if (++waits == 1) {
      // The second tick starts the test's header tool, and the second
      // hostile server takes its mailbox test.
      DatabaseSession(*form).HeaderToolFolders = {tools.path()};
      WriteText(bin() + Sep() + "POSTE1.xml", station(echoing[1]->Port()));
    }
    clock.AdvanceSeconds(ms / 1000.0);
    return waits == 2;
  };
  clock.Set(At(2024, 3, 5, 10, 0, 30));
  ::testing::internal::CaptureStderr();
  const int status = RunHeadless(*form, shell, TRunMode::Continuous, idle);
  const std::string standardError = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  form->View = nullptr;

  // Every path ran: the refusals, the echo, the tool, the proxy.
  EXPECT_NE(courrier.find("&red TOTAL EMAIL COUNT: REFUSE: ERROR DETECTED("), std::string::npos)
      << courrier;
  EXPECT_NE(courrier.find("&red TOTAL EMAIL COUNT: ECHO: ERROR DETECTED("), std::string::npos)
      << courrier;
  EXPECT_NE(courrier.find("&green TOTAL EMAIL COUNT: BON: "), std::string::npos) << courrier;
  for (const auto& server : echoing) {
    ASSERT_TRUE(server->Finished());
    const std::vector<std::string> sent = server->Received();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1], "PASS " + secrets[2]);
  }
  EXPECT_NE(base.find("Erreur commande: Lecteur -> "), std::string::npos) << base;
  EXPECT_NE(base.find("Erreur commande: Ligne -> "), std::string::npos) << base;
  EXPECT_NE(base.find("arguments: -h " + database), std::string::npos) << base;
  EXPECT_NE(base.find("PATH="), std::string::npos) << "the tool's environment is in its report";
  bool proxyRefused = false;
  std::string logged;
  for (const std::string& line : log->Lines) {
    logged += line + "\n";
    proxyRefused |= line.rfind("VerificationFichierConfig(ESOAPHTTPException):", 0) == 0;
  }
  EXPECT_TRUE(proxyRefused) << logged;
  EXPECT_GT(lists.Refreshes, 10);

  const std::vector<std::pair<std::string, const std::string*>> places = {
      {"log lines", &logged},
      {"status file courrier", &courrier},
      {"status file base", &base},
      {"window's lists", &lists.Text},
      {"standard error", &standardError}};
  // Result lines are upper-cased: the search ignores the letter case.
  for (const std::string& secret : secrets)
    for (const auto& [place, text] : places) {
      const size_t at = UpperCase(*text).find(UpperCase(secret));
      EXPECT_EQ(at, std::string::npos)
          << secret << " in " << place << ": " << text->substr(at < 80 ? 0 : at - 80, 160);
    }
}

}  // namespace
}  // namespace korvane::testkit

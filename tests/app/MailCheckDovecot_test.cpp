// The mailbox check against a real POP3 server (tests/peers/dovecot.sh), seen
// through whole report runs: the status file holds the golden lines.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "fakes/Peers.h"
#include "fakes/ScriptedServer.h"
#include "fakes/SystemKit.h"

namespace korvane::testkit {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr const char* kSep = "---------------------------\r\n";

class MailCheckDovecot : public AppFixture {
 protected:
  PeerSettings peer{
      "dovecot",
      {"KORVANE_POP3_HOST", "KORVANE_POP3_PORT", "KORVANE_POP3_USER", "KORVANE_POP3_PASSWORD",
       "KORVANE_POP3_MESSAGES", "KORVANE_POP3_EMPTY_USER", "KORVANE_POP3_WIRE_USER",
       "KORVANE_POP3_LOGIN_RAWLOG_DIR", "KORVANE_POP3_MAIL_DIR"}};

  std::string Server() const {
    return peer.Get("KORVANE_POP3_HOST") + ":" + peer.Get("KORVANE_POP3_PORT");
  }

  // A type-30 test element.
  static std::string MailTest(const std::string& description, const std::string& server,
                              const std::string& user, const std::string& password, int yellow,
                              int red, const std::string& perfData = "") {
    return "<Test Description=\"" + description + "\" type=\"30\"" +
           (perfData.empty() ? "" : " PerfData=\"" + perfData + "\"") + "><PopSvr>" + server +
           "</PopSvr><PopUser>" + user + "</PopUser><PopPass>" + password +
           "</PopPass><LimitYellow>" + std::to_string(yellow) + "</LimitYellow><LimitRed>" +
           std::to_string(red) + "</LimitRed></Test>";
  }

  void RunOnce() { RunAt(At(2024, 3, 5, 10, 0, 30), At(2024, 3, 5, 9, 59, 30)); }
};

// The lines a client sent, as a Dovecot rawlog "*.in" file holds them (each
// after a time stamp and a blank).
Lines RawlogLines(const fs::path& file) {
  Lines out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t blank = line.find(' ');
    out.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
  }
  return out;
}

std::set<fs::path> Files(const fs::path& dir, const std::string& extension) {
  std::set<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == extension) out.insert(e.path());
  return out;
}

// The rawlogs of `dir` that were not in `before` and whose client lines
// satisfy `wanted`, once the server has written them (it may close them a
// moment after the client is done).
std::vector<Lines> NewSessions(const fs::path& dir, const std::set<fs::path>& before,
                               const std::function<bool(const Lines&)>& wanted, size_t expected) {
  std::vector<Lines> found;
  for (int attempt = 0; attempt < 50; ++attempt) {
    found.clear();
    for (const fs::path& f : Files(dir, ".in")) {
      if (before.count(f)) continue;
      Lines lines = RawlogLines(f);
      if (wanted(lines)) found.push_back(std::move(lines));
    }
    if (found.size() >= expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return found;
}

// Green, yellow and red for one mailbox, an empty mailbox, a wrong password, a
// closed port and a server that accepts and never greets: one status file.
TEST_F(MailCheckDovecot, GoldenStatusFile) {
  if (!peer.Ready()) GTEST_SKIP() << peer.WhyNot();
  ASSERT_EQ(peer.Get("KORVANE_POP3_MESSAGES"), "12");
  const std::string user = peer.Get("KORVANE_POP3_USER");
  const std::string password = peer.Get("KORVANE_POP3_PASSWORD");
  const std::string wrong = "mauvais" + std::to_string(ProcessId());
  const fs::path loginRawlogs = peer.Get("KORVANE_POP3_LOGIN_RAWLOG_DIR");
  const std::set<fs::path> before = Files(loginRawlogs, ".in");

  const uint16_t closed = ClosedPort();
  ScriptedServer silent([](ScriptedServer::Peer& p) { p.WaitForClose(); });
  const std::string closedAt = "127.0.0.1:" + std::to_string(closed);
  const std::string silentAt = "127.0.0.1:" + std::to_string(silent.Port());

  UseConfig("<Korvane><OutputFile name=\"courrier\">" +
            MailTest("Boite verte", Server(), user, password, 20, 50, "verte.cnt") +
            MailTest("Boite", Server(), user, password, 10, 50, "boite.cnt") +
            MailTest("Boite rouge", Server(), user, password, 5, 10) +
            MailTest("Vide", Server(), peer.Get("KORVANE_POP3_EMPTY_USER"), password, 10, 50,
                     "vide.cnt") +
            MailTest("Mauvais mot de passe", Server(), user, wrong, 10, 50, "faux.cnt") +
            MailTest("Port ferme", closedAt, user, password, 10, 50, "ferme.cnt") +
            MailTest("Serveur muet", silentAt, user, password, 10, 50, "muet.cnt") +
            "</OutputFile></Korvane>");
  const auto start = std::chrono::steady_clock::now();
  RunOnce();
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
          .count();

  const std::string expected =
      "POSTE1:red 2024-03-05 10:00:30\r\n"
      "&green TOTAL EMAIL COUNT: BOITE VERTE: 12 LIMITS: Y[20] R[50]\r\n"
      "&yellow TOTAL EMAIL COUNT: BOITE: 12 LIMITS: Y[10] R[50]\r\n"
      "&red TOTAL EMAIL COUNT: BOITE ROUGE: 12 LIMITS: Y[5] R[10]\r\n"
      "&green TOTAL EMAIL COUNT: VIDE: 0 LIMITS: Y[10] R[50]\r\n"
      "&red TOTAL EMAIL COUNT: MAUVAIS MOT DE PASSE: ERROR DETECTED(EPOP3ERROR): RÉPONSE À PASS : "
      "-ERR [AUTH] AUTHENTICATION FAILED. LIMITS: Y[10] R[50]\r\n"
      "&red TOTAL EMAIL COUNT: PORT FERME: ERROR DETECTED(ESOCKETERROR): CONNEXION À " +
      closedAt +
      " IMPOSSIBLE : CONNECTION REFUSED LIMITS: Y[10] R[50]\r\n"
      "&red TOTAL EMAIL COUNT: SERVEUR MUET: ERROR DETECTED(EREADTIMEOUT): PAS DE RÉPONSE DE " +
      silentAt + " EN 10000 MS (EN ATTENTE : ACCUEIL DU SERVEUR) LIMITS: Y[10] R[50]\r\n" + kSep +
      AppLine() +
      "<xml>\r\n<?xml version=\"1.0\" ?>\r\n<bbperfdata>\r\n<form> 4.20 </form>\r\n<comm>\r\n"
      "<hname>POSTE1</hname>\r\n<loc></loc>\r\n<sname>courrier</sname>\r\n"
      "<logcol>red</logcol>\r\n</comm>\r\n"
      "<inst>\r\n<iname>verte.cnt</iname>\r\n<icol></icol>\r\n"
      "<obj><iobj></iobj><val>12</val></obj>\r\n</inst>\r\n"
      "<inst>\r\n<iname>boite.cnt</iname>\r\n<icol></icol>\r\n"
      "<obj><iobj></iobj><val>12</val></obj>\r\n</inst>\r\n"
      "<inst>\r\n<iname>vide.cnt</iname>\r\n<icol></icol>\r\n"
      "<obj><iobj></iobj><val>0</val></obj>\r\n</inst>\r\n"
      "</bbperfdata>\r\n</xml>\r\n";
  EXPECT_EQ(Status("courrier"), expected);
  // The silent server held the run for its one reply bound, no longer.
  EXPECT_LT(seconds, 20);

  // The refused client said QUIT before it closed, as the server saw it.
  const auto refused = NewSessions(
      loginRawlogs, before,
      [&wrong](const Lines& l) { return l.size() >= 3 && l[1] == "PASS " + wrong; }, 1);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], (Lines{"USER " + user, "PASS " + wrong, "QUIT"}));
  EXPECT_TRUE(silent.Finished());

  // Neither password shows in any line the agent wrote.
  std::string everything = UpperCase(Status("courrier"));
  for (const std::string& l : log->Lines) everything += UpperCase(l) + "\n";
  for (const std::string& secret : {password, wrong})
    EXPECT_EQ(everything.find(UpperCase(secret)), std::string::npos) << secret;
  EXPECT_TRUE(log->AtLevel(5).empty());
}

// On the wire: the greeting, USER, PASS, STAT, QUIT and nothing else, as
// Dovecot recorded the session (before log-in and after it).
TEST_F(MailCheckDovecot, ExactExchangeAsTheServerSawIt) {
  if (!peer.Ready()) GTEST_SKIP() << peer.WhyNot();
  const std::string user = peer.Get("KORVANE_POP3_WIRE_USER");
  const std::string password = peer.Get("KORVANE_POP3_PASSWORD");
  const fs::path loginRawlogs = peer.Get("KORVANE_POP3_LOGIN_RAWLOG_DIR");
  const fs::path userRawlogs = fs::path(peer.Get("KORVANE_POP3_MAIL_DIR")) / user / "rawlog";
  const std::set<fs::path> loginBefore = Files(loginRawlogs, ".in");
  const std::set<fs::path> userBefore = Files(userRawlogs, ".in");

  UseConfig("<Korvane><OutputFile name=\"fil\">" +
            MailTest("Fil", Server(), user, password, 10, 50) + "</OutputFile></Korvane>");
  RunOnce();
  EXPECT_EQ(Status("fil"),
            "POSTE1:green 2024-03-05 10:00:30\r\n"
            "&green TOTAL EMAIL COUNT: FIL: 3 LIMITS: Y[10] R[50]\r\n" +
                std::string(kSep) + AppLine());

  const auto login = NewSessions(
      loginRawlogs, loginBefore,
      [&user](const Lines& l) { return l.size() >= 2 && l[0] == "USER " + user; }, 1);
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(login[0], (Lines{"USER " + user, "PASS " + password}));
  const auto session = NewSessions(
      userRawlogs, userBefore, [](const Lines& l) { return l.size() >= 2; }, 1);
  ASSERT_EQ(session.size(), 1u);
  EXPECT_EQ(session[0], (Lines{"STAT", "QUIT"}));
}

}  // namespace
}  // namespace korvane::testkit

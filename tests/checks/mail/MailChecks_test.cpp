/*
 * Runs the type-30 mail check, fCheck_Email_Count, against a scripted POP3 server on the loopback
 * address. Each test builds a Test element with server, user and password, runs the check into a
 * result string and compares the coloured line, the performance list, the recorder's log and the
 * commands the server received. The expected dialogue is USER, PASS, STAT and QUIT, and the STAT
 * message count is graded against yellow 10 and red 20. Network and protocol failures become red
 * ERROR DETECTED lines naming the exception class. Reading of PopConnectTimeOut and PopSvr is
 * tested separately.
 */
#include "checks/mail/MailChecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "checks/CheckFixture.h"
#include "fakes/ScriptedServer.h"
#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"

namespace korvane {
namespace {

using testkit::ScopedRecorder;
using testkit::ScriptedServer;
using Lines = std::vector<std::string>;

// The label argument of every run; the expected lines carry the same text upper-cased after the
// colour.
constexpr const char* kLabel = " TOTAL EMAIL COUNT: Boîte: ";

// A POP3 server that greets, takes USER and PASS, answers STAT with `stat`
// and QUIT with `quit` (nothing: it hangs up instead).
ScriptedServer::Script Mailbox(std::string pass, std::string stat, std::string quit = "+OK") {
  // The greeting goes out before any command is read.
  return [=](ScriptedServer::Peer& peer) {
    peer.Send("+OK ready\r\n");
    for (const std::string& reply : {std::string("+OK"), pass, stat}) {
      // A client that closes early ends the script without error.
      if (!peer.ReadLine()) return;
      peer.Send(reply + "\r\n");
      // After a -ERR reply the loop stops, so the next line read is QUIT; a refused PASS never
      // reaches STAT.
      if (reply.rfind("-ERR", 0) == 0) break;
    }
    if (!peer.ReadLine()) return;  // QUIT
    // An empty quit sends nothing, and the server just closes the connection.
    if (!quit.empty()) peer.Send(quit + "\r\n");
    peer.Close();
  };
}

class MailCheckTest : public testkit::CheckFixture {
 protected:
  // A type-30 test of the mailbox "boite" on `server` ("host:port").
  pugi::xml_node MailTest(const std::string& server, const std::string& extra = "",
                          const std::string& password = "s3cret") {
    // Description Boîte and PerfData boite.cnt fix the name in the line and in the performance
    // entry; extra is inserted verbatim before the closing tag.
    return Parse(R"(<Test Description="Boîte" type="30" PerfData="boite.cnt"><PopSvr>)" + server +
                 "</PopSvr><PopUser>boite</PopUser><PopPass>" + password + "</PopPass>" + extra +
                 "</Test>");
  }
  static std::string At(const ScriptedServer& s) { return "127.0.0.1:" + std::to_string(s.Port()); }
  std::string Run(pugi::xml_node test) {
    // Any expected line other than this sentinel shows that the check wrote the result.
    std::string result = "unchanged";
    fCheck_Email_Count(form, test, kLabel, result);
    return result;
  }
};

TEST_F(MailCheckTest, GradesTheCountOfStat) {
  struct Case {
    const char* stat;
    const char* line;
  };
  // 10 equals the yellow limit and stays green, 12 is above it and yellow, and 20 equals the red
  // limit and is red. The second STAT number, the size, plays no part.
  const Case cases[] = {
      {"+OK 0 0", "&green TOTAL EMAIL COUNT: BOÎTE: 0 LIMITS: Y[10] R[20]"},
      {"+OK 10 999", "&green TOTAL EMAIL COUNT: BOÎTE: 10 LIMITS: Y[10] R[20]"},
      {"+OK 12 1014", "&yellow TOTAL EMAIL COUNT: BOÎTE: 12 LIMITS: Y[10] R[20]"},
      {"+OK 20 5", "&red TOTAL EMAIL COUNT: BOÎTE: 20 LIMITS: Y[10] R[20]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stat);
    form.ListBoxPerfData.Clear();
    ScriptedServer server(Mailbox("+OK", c.stat));
    ScopedRecorder rec;
    EXPECT_EQ(Run(MailTest(At(server))), c.line);
    // Takes the count out of the STAT reply, from index 4 to the next space: +OK 12 1014 gives 12.
    const std::string count = std::string(c.stat).substr(4, std::string(c.stat).find(' ', 4) - 4);
    EXPECT_EQ(form.ListBoxPerfData.Items(), Lines{"boite.cnt=" + count});
    // On success the only log line is the description, at level 200.
    EXPECT_EQ(rec->Lines, Lines{"fCheck_Email_Count: Boîte"});
    EXPECT_EQ(rec->Levels, std::vector<int>{200});
    // Waits for the script to end so that Received holds every command, QUIT included.
    ASSERT_TRUE(server.Finished());
    EXPECT_EQ(server.Received(), (Lines{"USER boite", "PASS s3cret", "STAT", "QUIT"}));
  }
}

// A refused log-in is a red line with the error's kind and message and the
// limits suffix, no performance data, nothing logged, and QUIT still sent.
TEST_F(MailCheckTest, RefusedLogInIsTheErrorDetectedLine) {
  // PASS is refused, so STAT never goes out, yet QUIT still does.
  ScriptedServer server(Mailbox("-ERR [AUTH] Authentication failed.", ""));
  ScopedRecorder rec;
  EXPECT_EQ(Run(MailTest(At(server))),
            "&red TOTAL EMAIL COUNT: BOÎTE: ERROR DETECTED(EPOP3ERROR): RÉPONSE À PASS : -ERR "
            "[AUTH] AUTHENTICATION FAILED. LIMITS: Y[10] R[20]");
  EXPECT_TRUE(form.ListBoxPerfData.Items().empty());
  EXPECT_EQ(rec->Lines, Lines{"fCheck_Email_Count: Boîte"});
  ASSERT_TRUE(server.Finished());
  EXPECT_EQ(server.Received(), (Lines{"USER boite", "PASS s3cret", "QUIT"}));
}

// Neither the result line nor any log line holds the password, also when the
// server echoes it in another letter case and QUIT fails.
TEST_F(MailCheckTest, PasswordNeverShows) {
  // The refusal echoes the password upper-cased, and QUIT is refused with the password in lower
  // case.
  ScriptedServer server(Mailbox("-ERR wrong password S3CRET", "", "-ERR s3cret again"));
  ScopedRecorder rec;
  const std::string line = Run(MailTest(At(server)));
  // The echoed password stands as five stars in the line.
  EXPECT_EQ(line,
            "&red TOTAL EMAIL COUNT: BOÎTE: ERROR DETECTED(EPOP3ERROR): RÉPONSE À PASS : -ERR "
            "WRONG PASSWORD ***** LIMITS: Y[10] R[20]");
  // The failed QUIT is logged at level 5 as fixed text, without the server's reply.
  EXPECT_EQ(rec->AtLevel(5), Lines{"Déconnexion POP a échouée"});
  for (const std::string& text : rec->Lines)
    EXPECT_EQ(UpperCase(text).find("S3CRET"), std::string::npos) << text;
}

TEST_F(MailCheckTest, FailedDisconnectIsLoggedAndLeavesTheLine) {
  // A refused QUIT and a hang-up in place of a reply both leave the green line and the performance
  // data in place.
  for (const char* quit : {"-ERR cannot", ""}) {  // refused; the server hangs up
    SCOPED_TRACE(quit);
    form.ListBoxPerfData.Clear();
    ScriptedServer server(Mailbox("+OK", "+OK 3 30", quit));
    ScopedRecorder rec;
    EXPECT_EQ(Run(MailTest(At(server))), "&green TOTAL EMAIL COUNT: BOÎTE: 3 LIMITS: Y[10] R[20]");
    EXPECT_EQ(form.ListBoxPerfData.Items(), Lines{"boite.cnt=3"});
    EXPECT_EQ(rec->AtLevel(5), Lines{"Déconnexion POP a échouée"});
  }
}

// The network's failures, each a red line: a closed port, a connection that
// is never set up within PopConnectTimeOut, a name that does not resolve.
TEST_F(MailCheckTest, NetworkFailuresAreErrorDetectedLines) {
  // ClosedPort gives a port that refuses connections; UnansweredPort gives one where the
  // connection is never set up.
  const uint16_t closed = testkit::ClosedPort();
  const testkit::UnansweredPort unanswered;
  struct Case {
    std::string server;
    std::string extra;
    std::string lineStart;
  };
  // The closed port shows the system's refusal reason upper-cased, and the unanswered port shows
  // the 300 ms bound. For the unresolvable name only the start of the line is compared.
  const Case cases[] = {
      {"127.0.0.1:" + std::to_string(closed), "",
       "&red TOTAL EMAIL COUNT: BOÎTE: ERROR DETECTED(ESOCKETERROR): CONNEXION À 127.0.0.1:" +
           std::to_string(closed) + " IMPOSSIBLE : " +
           UpperCase(testkit::ConnectionRefusedReason()) + " LIMITS: Y[10] R[20]"},
      {"127.0.0.1:" + std::to_string(unanswered.Port()),
       "<PopConnectTimeOut>300</PopConnectTimeOut>",
       "&red TOTAL EMAIL COUNT: BOÎTE: ERROR DETECTED(ECONNECTTIMEOUT): PAS DE CONNEXION À "
       "127.0.0.1:" +
           std::to_string(unanswered.Port()) + " EN 300 MS LIMITS: Y[10] R[20]"},
      {"nothing.invalid", "", "&red TOTAL EMAIL COUNT: BOÎTE: ERROR DETECTED(EHOSTNOTFOUND): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    ScopedRecorder rec;
    const std::string line = Run(MailTest(c.server, c.extra));
    EXPECT_EQ(line.substr(0, c.lineStart.size()), c.lineStart);
    // Every error line still carries the limits suffix.
    EXPECT_NE(line.find(" LIMITS: Y[10] R[20]"), std::string::npos);
    EXPECT_TRUE(form.ListBoxPerfData.Items().empty());
    // Network failures log nothing at level 5.
    EXPECT_TRUE(rec->AtLevel(5).empty());
  }
}

// PopConnectTimeOut: missing, empty, not an integer, 0 or negative allow 5000 ms.
TEST_F(MailCheckTest, ConnectTimeOutDefaultsTo5000) {
  // Only positive integers within 32 bits are taken: 1.5, 99999999999, 0 and the negatives all
  // fall back to 5000, while 1, 250 and 20000 are kept.
  const std::pair<const char*, int32_t> cases[] = {
      {"", 5000},
      {"<PopConnectTimeOut/>", 5000},
      {"<PopConnectTimeOut>abc</PopConnectTimeOut>", 5000},
      {"<PopConnectTimeOut>1.5</PopConnectTimeOut>", 5000},
      {"<PopConnectTimeOut>99999999999</PopConnectTimeOut>", 5000},
      {"<PopConnectTimeOut>0</PopConnectTimeOut>", 5000},
      {"<PopConnectTimeOut>-1</PopConnectTimeOut>", 5000},
      {"<PopConnectTimeOut>-300</PopConnectTimeOut>", 5000},
      {"<PopConnectTimeOut>-2147483648</PopConnectTimeOut>", 5000},
      {"<PopConnectTimeOut>1</PopConnectTimeOut>", 1},
      {"<PopConnectTimeOut>250</PopConnectTimeOut>", 250},
      {"<PopConnectTimeOut>20000</PopConnectTimeOut>", 20000},
  };
  // The server text m is never contacted; only the PopConnectTimeOut element is read.
  for (const auto& [extra, ms] : cases)
    EXPECT_EQ(PopConnectTimeOut(MailTest("m", extra)), ms) << extra;

  // The default really bounds the connection.
  const testkit::UnansweredPort unanswered;
  const std::string at = "127.0.0.1:" + std::to_string(unanswered.Port());
  // With no PopConnectTimeOut element, the timeout message must name 5000 ms.
  const std::string line = Run(MailTest(at));
  EXPECT_NE(line.find("(ECONNECTTIMEOUT): PAS DE CONNEXION À " + at + " EN 5000 MS"),
            std::string::npos)
      << line;
}

// A negative PopConnectTimeOut is no setting: the check connects within the
// default rather than giving up before trying.
TEST_F(MailCheckTest, NegativeConnectTimeOutStillConnects) {
  // Negative values fall back to the default, so the connection is made and the full dialogue
  // runs.
  for (const char* ms : {"-1", "-300"}) {
    SCOPED_TRACE(ms);
    form.ListBoxPerfData.Clear();
    ScriptedServer server(Mailbox("+OK", "+OK 2 20"));
    EXPECT_EQ(
        Run(MailTest(At(server), std::string("<PopConnectTimeOut>") + ms + "</PopConnectTimeOut>")),
        "&green TOTAL EMAIL COUNT: BOÎTE: 2 LIMITS: Y[10] R[20]");
    ASSERT_TRUE(server.Finished());
    EXPECT_EQ(server.Received(), (Lines{"USER boite", "PASS s3cret", "STAT", "QUIT"}));
  }
}

TEST_F(MailCheckTest, ServerAndPort) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: read
  };
  // Each PopSvr text has a bad port: empty, 0, above 65535, not all digits, or after a space. The
  // bracketed ones lack the colon or the digits.
  const Case bad[] = {
      {"mail:", "Port POP invalide dans PopSvr : mail:"},
      {"mail:0", "Port POP invalide dans PopSvr : mail:0"},
      {"mail:65536", "Port POP invalide dans PopSvr : mail:65536"},
      {"mail:1x", "Port POP invalide dans PopSvr : mail:1x"},
      {"mail: 110", "Port POP invalide dans PopSvr : mail: 110"},
      {"[::1]110", "Port POP invalide dans PopSvr : [::1]110"},
      {"[::1]:", "Port POP invalide dans PopSvr : [::1]:"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.text);
    try {
      // A bad port leaves the check as EConvertError rather than becoming a red line.
      Run(MailTest(c.text));
      ADD_FAILURE() << "read";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  // Without a port the server's own is 110; IPv6 addresses may stand alone or
  // in brackets, with a port.
  const uint16_t closed = testkit::ClosedPort();
  // A plain IPv4 address and a bracketed IPv6 one, each with a port, appear in the refusal message
  // as written.
  const std::pair<std::string, std::string> good[] = {
      {"127.0.0.1:" + std::to_string(closed), "127.0.0.1:" + std::to_string(closed)},
      {"[::1]:" + std::to_string(closed), "[::1]:" + std::to_string(closed)},
  };
  for (const auto& [text, shown] : good) {
    SCOPED_TRACE(text);
    const std::string line = Run(MailTest(text));
    EXPECT_NE(line.find("CONNEXION À " + shown + " IMPOSSIBLE"), std::string::npos) << line;
  }
}

// A required element missing or empty is an error of the test, raised before
// anything is logged or sent.
TEST_F(MailCheckTest, RequiredElements) {
  // The three required elements, complete; each pass removes one of them or empties it.
  const std::string full = "<PopSvr>127.0.0.1</PopSvr><PopUser>u</PopUser><PopPass>p</PopPass>";
  for (const char* name : {"PopSvr", "PopUser", "PopPass"}) {
    for (const std::string& replacement : {std::string(), "<" + std::string(name) + "/>"}) {
      std::string body = full;
      const size_t from = body.find("<" + std::string(name) + ">");
      // The end of the closing tag: </ and > add 3 characters to the name's length.
      const size_t to = body.find("</" + std::string(name) + ">") + std::strlen(name) + 3;
      body.replace(from, to - from, replacement);
      SCOPED_TRACE(body);
      ScopedRecorder rec;
      try {
        Run(Parse(R"(<Test Description="Boîte" type="30">)" + body + "</Test>"));
        ADD_FAILURE() << "ran";
      } catch (const EXMLDocError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Elément " + std::string(name) + " absent ou vide dans le test Boîte");
      }
      // The error is raised before anything is logged.
      EXPECT_TRUE(rec->Lines.empty());
    }
  }
}

}  // namespace
}  // namespace korvane

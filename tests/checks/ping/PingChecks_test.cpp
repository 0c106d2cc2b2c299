/*
 * Runs the ping check, fCheck_Ping, against a scripted ICMP whose answers each test lists, then
 * checks what the check leaves behind. That covers the status line, the reply count in PingState,
 * the timeouts it asked for, the hosts it opened, the messages recorded at levels 250, 200 and 50,
 * and the perf data. The fixture installs the scripted ICMP for its whole life and sets the
 * limits, so each test writes only answers and the Test element's inner XML. Bad settings must
 * throw before any host is opened. The last test goes through fCheck and the check table instead,
 * for types 50 and 51.
 */
#include "checks/ping/PingChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "checks/CheckFixture.h"
#include "checks/CheckTable.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeIcmp.h"
#include "fakes/TestKit.h"
#include "platform/Socket.h"

namespace korvane {
namespace {

using platform::EchoStatus;
using platform::FakeIcmp;
using testkit::ScopedRecorder;

// Short names for the statuses a scripted answer can carry; kNone is a request whose wait ran out,
// so no reply.
constexpr auto kReply = EchoStatus::Reply;
constexpr auto kNone = EchoStatus::TimedOut;
constexpr auto kUnreachable = EchoStatus::Unreachable;
constexpr auto kTtl = EchoStatus::TtlExceeded;
constexpr auto kNotEcho = EchoStatus::NotEcho;

// The ping check as fCheck hands it a test described as "Serveur", with
// limits 3 and 1 (fewer replies are worse) and passed pre-tests.
class PingCheck : public testkit::CheckFixture {
 protected:
  // scoped_ takes icmp, which is declared above it and so is built first; moving scoped_ above
  // icmp would hand it an object not yet constructed.
  PingCheck() : scoped_(icmp) {
    // With these limits, 4 replies give green, 2 or 3 give yellow, and 0 or 1 give red, as the
    // cases below show.
    form.LimitYellow = 3;
    form.LimitRed = 1;
  }

  // The answers, one a request, each as from the pinged host.
  void Answers(const std::vector<EchoStatus>& statuses) {
    // Cleared so that a loop over cases does not append to the previous script; answer i gets
    // sequence number i + 1, which is the icmp_seq the check logs.
    icmp.Script.clear();
    for (size_t i = 0; i < statuses.size(); ++i)
      icmp.Script.push_back(FakeIcmp::Answer(statuses[i], static_cast<uint16_t>(i + 1)));
  }

  // attributes is pasted right after type="50", so it must begin with a space; the prefix passed
  // in is what the line upper-cases into "COMMAND PING: SERVEUR:".
  std::string Run(const std::string& elements, const std::string& attributes = "") {
    std::string result;
    fCheck_Ping(form,
                Parse("<Test Description=\"Serveur\" type=\"50\"" + attributes + ">" + elements +
                      "</Test>"),
                " Command PING: Serveur: ", result);
    return result;
  }

  FakeIcmp icmp;

 private:
  platform::ScopedIcmp scoped_;
};

TEST_F(PingCheck, FourRepliesCountFourWithOneMessageEach) {
  // Each answer gives status, sequence, source, ttl and time in ms; all four are replies, so the
  // count is 4 and the line green.
  icmp.Script = {FakeIcmp::Answer(kReply, 1, "127.0.0.1", 64, 0),
                 FakeIcmp::Answer(kReply, 2, "127.0.0.1", 64, 1),
                 FakeIcmp::Answer(kReply, 3, "127.0.0.1", 63, 12),
                 FakeIcmp::Answer(kReply, 4, "127.0.0.1", 64, 3)};
  ScopedRecorder rec;
  const std::string line = Run("<Pingip>127.0.0.1</Pingip>", R"( PerfData="ping.rrd")");
  EXPECT_EQ(line, "&green COMMAND PING: SERVEUR: 4 LIMITS: Y[3] R[1]");
  EXPECT_EQ(PingState(form).PingCount, 4);
  EXPECT_EQ(icmp.Opened, std::vector<std::string>{"127.0.0.1"});
  // One level-250 message per request: a leading number for the answer's status (0 for a reply),
  // then bytes, source, sequence, ttl and time.
  EXPECT_EQ(rec->AtLevel(250), (std::vector<std::string>{
                                   "0 - 64 Bytes from 127.0.0.1: icmp_seq=1 ttl=64 Time: 0 ms",
                                   "0 - 64 Bytes from 127.0.0.1: icmp_seq=2 ttl=64 Time: 1 ms",
                                   "0 - 64 Bytes from 127.0.0.1: icmp_seq=3 ttl=63 Time: 12 ms",
                                   "0 - 64 Bytes from 127.0.0.1: icmp_seq=4 ttl=64 Time: 3 ms",
                               }));
  EXPECT_EQ(rec->AtLevel(200),
            (std::vector<std::string>{"fCheck_Ping: Begin", "fCheck_Ping: 127.0.0.1",
                                      "fCheck_Ping: End"}));
  // Level 50 stays empty when nothing stopped the series.
  EXPECT_TRUE(rec->AtLevel(50).empty());
  // The PerfData attribute names the perf item, which gets the reply count: ping.rrd=4.
  EXPECT_EQ(form.ListBoxPerfData.Items(), std::vector<std::string>{"ping.rrd=4"});
}

TEST_F(PingCheck, OnlyEchoRepliesCountAndEveryRequestIsSent) {
  struct Case {
    std::vector<EchoStatus> answers;
    const char* limitClear;  // nullptr: no element
    const char* line;
  };
  // Timed-out, unreachable and TTL-exceeded answers all count as no reply; LimitClear makes the
  // line clear only when the count equals it, and an empty LimitClear acts like none.
  const Case cases[] = {
      {{kReply, kNone, kReply, kNone},
       nullptr,
       "&yellow COMMAND PING: SERVEUR: 2 LIMITS: Y[3] R[1]"},
      {{kNone, kNone, kNone, kNone}, nullptr, "&red COMMAND PING: SERVEUR: 0 LIMITS: Y[3] R[1]"},
      {{kNone, kNone, kNone, kNone}, "0", "&clear COMMAND PING: SERVEUR: 0 LIMITS: Y[3] R[1] C[0]"},
      {{kUnreachable, kUnreachable, kUnreachable, kUnreachable},
       nullptr,
       "&red COMMAND PING: SERVEUR: 0 LIMITS: Y[3] R[1]"},
      {{kTtl, kReply, kTtl, kReply}, nullptr, "&yellow COMMAND PING: SERVEUR: 2 LIMITS: Y[3] R[1]"},
      {{kReply, kReply, kReply, kReply},
       "4",
       "&clear COMMAND PING: SERVEUR: 4 LIMITS: Y[3] R[1] C[4]"},
      // Equal as a number; the tail keeps the text as written, not upper-cased.
      {{kReply, kReply, kReply, kReply},
       "0x4",
       "&clear COMMAND PING: SERVEUR: 4 LIMITS: Y[3] R[1] C[0x4]"},
      // A count other than LimitClear is graded by the limits, tail and all.
      {{kReply, kNone, kNone, kNone}, "0", "&red COMMAND PING: SERVEUR: 1 LIMITS: Y[3] R[1] C[0]"},
      {{kReply, kReply, kReply, kReply}, "", "&green COMMAND PING: SERVEUR: 4 LIMITS: Y[3] R[1]"},
  };
  for (const Case& c : cases) {
    Answers(c.answers);
    // The fixture outlives each case, so the previous run's timeouts are cleared first.
    icmp.Timeouts.clear();
    ScopedRecorder rec;
    const std::string clear =
        c.limitClear ? std::string("<LimitClear>") + c.limitClear + "</LimitClear>" : "";
    EXPECT_EQ(Run("<Pingip>10.0.0.1</Pingip>" + clear), c.line) << c.line;
    // Four requests go out whatever the answers, each with its own wait.
    EXPECT_EQ(icmp.Timeouts.size(), 4u) << c.line;
    EXPECT_EQ(rec->AtLevel(250).size(), 4u) << c.line;
  }
}

TEST_F(PingCheck, ReplyMessagesGiveStatusBytesAddressSequenceTtlAndTime) {
  icmp.Script = {FakeIcmp::Answer(kUnreachable, 1, "10.77.0.1", 64, 2),
                 FakeIcmp::Answer(kTtl, 2, "10.77.1.2", 63, 5)};
  // The byte count is taken from the answer: 92 here.
  icmp.Script[0].Bytes = 92;
  ScopedRecorder rec;
  Run("<Pingip>10.77.2.5</Pingip><timeout>40</timeout>");
  EXPECT_EQ(rec->AtLevel(250), (std::vector<std::string>{
                                   "3 - 92 Bytes from 10.77.0.1: icmp_seq=1 ttl=64 Time: 2 ms",
                                   "4 - 64 Bytes from 10.77.1.2: icmp_seq=2 ttl=63 Time: 5 ms",
                                   "2 - 0 Bytes from 0.0.0.0: icmp_seq=3 ttl=0 Time: 40 ms",
                                   "2 - 0 Bytes from 0.0.0.0: icmp_seq=4 ttl=0 Time: 40 ms",
                               }));
  // Neither unreachable nor TTL exceeded counts as a reply.
  EXPECT_EQ(PingState(form).PingCount, 0);
}

TEST_F(PingCheck, AnswerOfAnotherTypeEndsTheSeriesKeepingTheCount) {
  // The second answer is of another type; the check stops there.
  Answers({kReply, kNotEcho, kReply, kReply});
  ScopedRecorder rec;
  const std::string line = Run("<Pingip>10.77.4.2</Pingip><LimitClear>1</LimitClear>");
  // No third request; the first reply counts, and LimitClear 1 makes it clear.
  EXPECT_EQ(icmp.Timeouts.size(), 2u);
  EXPECT_EQ(PingState(form).PingCount, 1);
  EXPECT_EQ(line, "&clear COMMAND PING: SERVEUR: 1 LIMITS: Y[3] R[1] C[1]");
  // The stop leaves one level-50 message naming the host.
  EXPECT_EQ(rec->AtLevel(50),
            std::vector<std::string>{"Ping sans réponse (Erreur Non-Echo) vers 10.77.4.2"});
  // The answer of another type is no reply: it leaves no reply message.
  EXPECT_EQ(rec->AtLevel(250).size(), 1u);
  EXPECT_TRUE(rec->Contains("fCheck_Ping: End"));
}

TEST_F(PingCheck, ReplyTimeOutAsWritten) {
  struct Case {
    const char* element;
    uint32_t waited;
  };
  // An absent or empty timeout waits 250 ms per request; a written value is used as is, and a
  // negative one becomes 0.
  const Case cases[] = {
      {"", 250},
      {"<timeout></timeout>", 250},
      {"<timeout>1000</timeout>", 1000},
      {"<timeout>0</timeout>", 0},
      {"<timeout>-5</timeout>", 0},  // a negative time waits for nothing
  };
  for (const Case& c : cases) {
    icmp.Timeouts.clear();
    Run(std::string("<Pingip>10.0.0.1</Pingip>") + c.element);
    EXPECT_EQ(icmp.Timeouts, std::vector<uint32_t>(4, c.waited)) << c.element;
  }
}

TEST_F(PingCheck, BadSettingsAreErrorsOfTheTest) {
  // Read before any request goes out.
  EXPECT_THROW(Run(""), EXMLDocError);
  // An empty Pingip fails like a missing one; a timeout that is no number gives EConvertError
  // instead.
  EXPECT_THROW(Run("<Pingip></Pingip>"), EXMLDocError);
  EXPECT_THROW(Run("<Pingip>10.0.0.1</Pingip><timeout>vite</timeout>"), EConvertError);
  // None of these runs opened a host.
  EXPECT_TRUE(icmp.Opened.empty());
}

// A LimitClear that is not a number is found before any request goes out, so
// a wrong setting costs no waiting and sends nothing to the host.
TEST_F(PingCheck, LimitClearNotANumberIsAnErrorBeforeAnyRequest) {
  // The texts cover a word, a fraction, trailing letters, a lone sign and an eleven-digit value;
  // each must fail conversion.
  for (const char* text : {"aucun", "1.5", "4x", "-", "99999999999"}) {
    SCOPED_TRACE(text);
    icmp.Opened.clear();
    icmp.Timeouts.clear();
    ScopedRecorder rec;
    try {
      Run(std::string("<Pingip>10.0.0.1</Pingip><LimitClear>") + text + "</LimitClear>");
      // ADD_FAILURE rather than FAIL, so one bad case records a failure and the loop goes on to
      // the others.
      ADD_FAILURE() << "ran";
    } catch (const EConvertError&) {
    }
    EXPECT_TRUE(icmp.Opened.empty());
    EXPECT_TRUE(icmp.Timeouts.empty());
    EXPECT_TRUE(rec->AtLevel(250).empty());
    // No End trace: the error leaves the check before its end.
    EXPECT_FALSE(rec->Contains("fCheck_Ping: End"));
  }
}

TEST_F(PingCheck, NoIcmpAllowedIsAnErrorOfTheTest) {
  // The open error's text must reach the caller unchanged inside the ESocketError.
  icmp.OpenError = "Ping impossible : aucun socket ICMP";
  ScopedRecorder rec;
  try {
    Run("<Pingip>127.0.0.1</Pingip>");
    FAIL() << "no error";
  } catch (const platform::ESocketError& e) {
    EXPECT_EQ(e.Message(), "Ping impossible : aucun socket ICMP");
  }
  EXPECT_EQ(PingState(form).PingCount, 0);
  EXPECT_FALSE(rec->Contains("fCheck_Ping: End"));
  // A failed open leaves the count at 0 and no perf data.
  EXPECT_TRUE(form.ListBoxPerfData.Items().empty());
}

TEST_F(PingCheck, AnIPv6AddressIsNoIPv4Host) {
  // An IPv6 literal is refused as a host before any socket opens.
  EXPECT_THROW(Run("<Pingip>::1</Pingip>"), platform::EHostNotFound);
  EXPECT_TRUE(icmp.Opened.empty());
}

// --- Types 50 and 51 -------------------------------------------------------------

TEST(PingTypes, FiftyAndFiftyOneGiveTheSameLine) {
  platform::FakeClock clock(StrToDateTime("2024-12-18 12:00"));  // inside the default window
  platform::ScopedClock scopedClock(clock);
  FakeIcmp icmp;
  platform::ScopedIcmp scopedIcmp(icmp);
  std::vector<std::string> lines;
  // Each type is looked up in the check table and run through fCheck with its routine; both must
  // give the same label and the same line.
  for (const char* type : {"50", "51"}) {
    const CheckEntry* entry = FindCheck(std::stoi(type));
    ASSERT_NE(entry, nullptr) << type;
    EXPECT_EQ(entry->TypeLabel, "Command PING");
    // Three replies and one timeout: 3 is at LimitYellow, so yellow.
    icmp.Script = {FakeIcmp::Answer(kReply, 1), FakeIcmp::Answer(kNone, 2),
                   FakeIcmp::Answer(kReply, 3), FakeIcmp::Answer(kReply, 4)};
    icmp.Timeouts.clear();
    // A fresh TCheckRun per type, so the limits come from the LimitYellow and LimitRed elements
    // and the run time from the clock.
    TCheckRun form;
    form.RunTime = clock.Now();
    pugi::xml_document doc;
    const std::string xml = std::string("<Test Description=\"Serveur\" type=\"") + type +
                            "\"><Pingip>127.0.0.1</Pingip><LimitYellow>3</LimitYellow>"
                            "<LimitRed>1</LimitRed></Test>";
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    std::string line;
    fCheck(form, doc.child("Test"), entry->TypeLabel, entry->Routine, line);
    lines.push_back(line);
  }
  EXPECT_EQ(lines[0], "&yellow COMMAND PING: SERVEUR: 3 LIMITS: Y[3] R[1]");
  EXPECT_EQ(lines[1], lines[0]);
}

}  // namespace
}  // namespace korvane

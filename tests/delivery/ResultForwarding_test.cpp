// Forwarding of status files against a service held in memory and a recorded
// mail sender: names, retries, copies, deletions and every log line.
// ResultForwardingPeers_test.cpp sends the same through the real SMTP server
// and the reference service.
#include "delivery/ResultForwarding.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/Exceptions.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeConfigService.h"
#include "fakes/TestKit.h"
#include "platform/FileSystem.h"

namespace korvane::testkit {
namespace {

// Builds a TDateTime from calendar parts with zero milliseconds, so every time the tests use falls
// on a whole second.
TDateTime At(int y, int mo, int d, int h, int mi, int s) {
  return EncodeDateTime({y, mo, d, h, mi, s, 0});
}

// The names in a directory, sorted.
std::vector<std::string> Listing(const std::string& dir) {
  // Every entry is accepted by the filter. A failed scan fails the test but still returns the
  // names gathered so far. Sorting makes the comparison independent of the order the scan yields.
  std::vector<std::string> names;
  EXPECT_TRUE(platform::ScanDirectory(
      dir, [](std::string_view) { return true; },
      [&](const platform::DirEntry& e) { names.emplace_back(e.Name); }, false));
  std::sort(names.begin(), names.end());
  return names;
}

// The local time is written as yyyymmddhhmmss, then "_", the host, "_WSBB_." and the name. For
// example, 9:05:07 on 2024-12-01 becomes 20241201090507 with every field zero-padded. A dot inside
// the name is kept.
TEST(ResultUploadName, StampsTheLocalTimeTheHostAndTheName) {
  EXPECT_EQ(ResultUploadName(At(2024, 3, 15, 14, 30, 0), "SRV01", "disque"),
            "20240315143000_SRV01_WSBB_.disque");
  EXPECT_EQ(ResultUploadName(At(2024, 12, 1, 9, 5, 7), "poste", "a.b"),
            "20241201090507_poste_WSBB_.a.b");
}

TEST(SplitAddresses, TakesCommasSemicolonsAndBlanks) {
  EXPECT_EQ(SplitAddresses("a@x.org"), std::vector<std::string>{"a@x.org"});
  // Commas and semicolons separate addresses, and blanks around each piece are trimmed. A trailing
  // ";" or blank adds no empty entry, and a string of blanks alone yields none.
  EXPECT_EQ(SplitAddresses(" a@x.org, b@y.org;c@z.org ;"),
            (std::vector<std::string>{"a@x.org", "b@y.org", "c@z.org"}));
  EXPECT_TRUE(SplitAddresses("  ").empty());
  // A blank inside an address stays, for the address check to refuse it.
  EXPECT_EQ(SplitAddresses("k@x SIZE=1;\tc@z.org\t"),
            (std::vector<std::string>{"k@x SIZE=1", "c@z.org"}));
}

TEST(HeaderText, EncodesTextThatIsNotPlainAscii) {
  // Plain ASCII comes back unchanged. Otherwise the text is converted to UTF-8 and wrapped whole
  // as one base64 encoded-word.
  EXPECT_EQ(HeaderText("Korvane: SRV01"), "Korvane: SRV01");
  // "é" is E9 in Windows-1252, C3 A9 in UTF-8.
  EXPECT_EQ(HeaderText("Korvane: \xE9t\xE9"), "=?UTF-8?B?S29ydmFuZTogw6l0w6k=?=");
}

class WebForwarding : public ::testing::Test {
 protected:
  // The clock starts at the second stamped into kUploadName, so the upload name is known in
  // advance. The scoped clock must be declared after the clock because it is built from it.
  WebForwarding() : clock(At(2024, 3, 15, 14, 30, 0)), scoped(clock) {}
  // The status file is always written under the name "disque". The tests then expect the service
  // to be handed a file named by ResultUploadName in the same directory.
  void Forward() {
    WriteText(dir.file("disque"), kStatus);
    SendResultViaWebService(dir.file("disque"), "SRV01", service.Source());
  }

  static constexpr const char* kStatus = "SRV01:green 2024-03-15 14:30:00\r\n";
  static constexpr const char* kUploadName = "20240315143000_SRV01_WSBB_.disque";
  TempDir dir;
  ScopedRecorder log;
  FakeConfigService service;
  platform::FakeClock clock;
  platform::ScopedClock scoped;
};

TEST_F(WebForwarding, AnswersRetriesAndCopies) {
  // answers are the service's replies in call order, sends is the expected call count, slept holds
  // the expected pauses in milliseconds, errors are the level-5 lines, and left is what stays in
  // the directory.
  struct Case {
    const char* name;
    std::vector<bool> answers;
    int sends;
    std::vector<int> slept;
    std::vector<std::string> errors;
    std::vector<std::string> left;
  };
  const std::string n = dir.file(kUploadName);
  // "false then true": the first call fails, so one "premier essai" line is logged and a 500 ms
  // pause follows, then the second call succeeds and nothing is left. "false twice": after the
  // second failure a second line is logged and the upload file stays as a ".err" copy.
  const Case cases[] = {
      {"true", {true}, 1, {}, {}, {}},
      {"false then true",
       {false, true},
       2,
       {500},
       {"Erreur (premier essai) sur SendResultViaWebService(" + n + ")"},
       {}},
      {"false twice",
       {false, false},
       2,
       {500},
       {"Erreur (premier essai) sur SendResultViaWebService(" + n + ")",
        "Erreur sur SendResultViaWebService(" + n + ")"},
       {std::string(kUploadName) + ".err"}},
  };
  // The fixture lives across all cases, so the service, clock, log and directory are reset each
  // time. Otherwise a previous case's ".err" copy or calls would leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.SendResultAnswers = c.answers;
    service.Calls.clear();
    service.Results.clear();
    clock.Slept.clear();
    log->Lines.clear();
    log->Levels.clear();
    for (const std::string& f : Listing(dir.path())) (void)platform::DeleteFile(dir.file(f));

    Forward();

    // The single level-200 trace line names the file as given, not its upload name.
    EXPECT_EQ(log->AtLevel(200),
              std::vector<std::string>{"SendResultViaWebService(" + dir.file("disque") + ")"});
    EXPECT_EQ(log->AtLevel(5), c.errors);
    EXPECT_EQ(service.Calls, std::vector<std::string>(c.sends, "SendResultFileToServer(" +
                                                                   std::string(kUploadName) + ")"));
    EXPECT_EQ(clock.Slept, c.slept);
    EXPECT_EQ(Listing(dir.path()), c.left);
    if (!c.left.empty()) {
      EXPECT_EQ(ReadText(dir.file(c.left[0])), kStatus);
    }
    // The service records the file's bytes under its upload name; they are checked only when the
    // last answer accepted it.
    if (c.answers.back()) {
      EXPECT_EQ(service.Results[kUploadName].Bytes, kStatus);
    }
  }
}

// A thrown exception or a missing interface gives exactly one level-5 line. There is no pause, no
// second call and no ".err" copy, and the file is gone all the same.
TEST_F(WebForwarding, AnErrorIsLoggedOnceWithoutSecondTryOrCopy) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    bool unavailable;
    std::string message;
  };
  const Case cases[] = {
      {"unreachable", [] { throw ESOAPHTTPException("Connexion refusée"); }, false,
       "Connexion refusée"},
      {"fault", [] { throw ESOAPFault("Nom refusé"); }, false, "Nom refusé"},
      {"no interface", nullptr, true, "WebKorvane n'est pas accessible"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.Failures.clear();
    // The "no interface" case installs no failure and relies on Unavailable alone, so at most one
    // call is expected.
    if (c.raise) service.Failures["SendResultFileToServer"] = c.raise;
    service.Unavailable = c.unavailable;
    service.Calls.clear();
    log->Lines.clear();
    log->Levels.clear();
    Forward();
    EXPECT_EQ(log->AtLevel(5),
              std::vector<std::string>{"Erreur Exception dans SENDRESULTVIAWEB: " + c.message});
    EXPECT_LE(service.Calls.size(), 1u);
    EXPECT_TRUE(clock.Slept.empty());
    EXPECT_TRUE(Listing(dir.path()).empty());
  }
}

// No status file is written here. The error names the upload-named path that was looked for, and
// the service is never called.
TEST_F(WebForwarding, AFileThatIsGoneIsAnErrorOfItsOwn) {
  SendResultViaWebService(dir.file("disque"), "SRV01", service.Source());
  ASSERT_EQ(log->AtLevel(5).size(), 1u);
  EXPECT_EQ(log->AtLevel(5)[0],
            "Erreur Exception dans SENDRESULTVIAWEB: Fichier introuvable ou "
            "illisible: " +
                dir.file(kUploadName));
  EXPECT_TRUE(service.Calls.empty());
}

class MailForwarding : public ::testing::Test {
 protected:
  // The recipient string goes through SplitAddresses, so it reaches the message as two addresses.
  TResultMail Mail() const { return {{"smtp1", 2525}, "SRV01", "agent@x.org", "a@x.org; b@y.org"}; }
  // Each attempt is recorded before the refusal is thrown, so a refused send still shows in `sent`
  // and `servers`. The lambda captures `this` and must not outlive the fixture.
  TMailSender Recorder() {
    return [this](const TSmtpServer& s, const TMailMessage& m) {
      servers.push_back(s);
      sent.push_back(m);
      if (refuse) throw Exception(refusal);
    };
  }
  TempDir dir;
  ScopedRecorder log;
  std::vector<TSmtpServer> servers;
  std::vector<TMailMessage> sent;
  bool refuse = false;
  std::string refusal = "Connexion refusée";
};

// The subject is "Korvane: " plus the host, the body is fixed text, and the attachment carries the
// file's own name and bytes.
TEST_F(MailForwarding, OneMessagePerFileWithItsOwnAttachmentThenTheFileIsGone) {
  WriteText(dir.file("disque"), "SRV01:red\r\n");
  WriteText(dir.file("memoire"), "SRV01:green\r\n");
  SendResultViaEmail(dir.file("disque"), Mail(), false, Recorder());
  SendResultViaEmail(dir.file("memoire"), Mail(), false, Recorder());
  ASSERT_EQ(sent.size(), 2u);
  for (const TMailMessage& m : sent) {
    EXPECT_EQ(m.From, "agent@x.org");
    EXPECT_EQ(m.To, (std::vector<std::string>{"a@x.org", "b@y.org"}));
    EXPECT_EQ(m.Subject, "Korvane: SRV01");
    EXPECT_EQ(m.Body, "Result file");
  }
  ASSERT_TRUE(sent[0].Attachment && sent[1].Attachment);
  EXPECT_EQ(sent[0].Attachment->FileName, "disque");
  EXPECT_EQ(sent[0].Attachment->Bytes, "SRV01:red\r\n");
  EXPECT_EQ(sent[1].Attachment->FileName, "memoire");
  EXPECT_EQ(sent[1].Attachment->Bytes, "SRV01:green\r\n");
  EXPECT_EQ(servers[0].Host, "smtp1");
  EXPECT_EQ(servers[0].Port, 2525);
  EXPECT_TRUE(Listing(dir.path()).empty());
  EXPECT_TRUE(log->Lines.empty());
}

// A missing file is not an error here: the message still goes out, just without an attachment.
TEST_F(MailForwarding, AFileAlreadyGoneGoesOutWithoutAttachment) {
  SendResultViaEmail(dir.file("disque"), Mail(), false, Recorder());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].Attachment);
}

// The error text follows the port with no separator, as in "2525Connexion refusée". The file is
// deleted even though the send failed.
TEST_F(MailForwarding, ARefusedSendIsOneLineAndTheFileIsDeletedAllTheSame) {
  refuse = true;
  WriteText(dir.file("disque"), "SRV01:red\r\n");
  SendResultViaEmail(dir.file("disque"), Mail(), false, Recorder());
  EXPECT_EQ(log->Lines, std::vector<std::string>{
                            "ERROR SENDING EMAIL: Server: smtp1 Port: 2525Connexion refusée"});
  EXPECT_EQ(log->Levels, std::vector<int>{5});
  EXPECT_FALSE(Exists(dir.file("disque")));
}

// The error's text may carry the server's own bytes, and the host comes from
// a configuration that may have been downloaded: neither can split the log
// line nor reach the terminal as an escape sequence.
TEST_F(MailForwarding, TheErrorLineShowsTheHostAndTheErrorEscaped) {
  // CR and LF each become a blank, so "relay\r\nX" logs as "relay  X". ESC is written as the four
  // characters \x1B.
  refuse = true;
  refusal = "554 non\r\n2024-03-05 10:00:00 [5] faux\x1B[2J";
  TResultMail mail = Mail();
  mail.Server.Host = "relay\r\nX";
  SendResultViaEmail(dir.file("disque"), mail, false, Recorder());
  EXPECT_EQ(log->Lines, std::vector<std::string>{"ERROR SENDING EMAIL: Server: relay  X Port: "
                                                 "2525554 non  2024-03-05 10:00:00 [5] "
                                                 "faux\\x1B[2J"});
}

// With keep set, the file stays unchanged for a later forwarding.
TEST_F(MailForwarding, AKeptFileStaysForTheServiceForwarding) {
  WriteText(dir.file("disque"), "SRV01:red\r\n");
  SendResultViaEmail(dir.file("disque"), Mail(), true, Recorder());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Attachment->Bytes, "SRV01:red\r\n");
  EXPECT_EQ(ReadText(dir.file("disque")), "SRV01:red\r\n");
}

// E-mail first, then the service; the e-mail keeps the file only for a
// service's forwarding that follows.
TEST(ForwardStatusFile, EmailFirstKeepingTheFileOnlyForTheService) {
  // An empty std::function means that channel is off. When the service follows, the e-mail keeps
  // the file; otherwise the e-mail deletes it.
  const struct {
    bool email, service;
    std::vector<std::string> calls;
  } cases[] = {
      {true, true, {"mail keep", "service"}},
      {true, false, {"mail delete"}},
      {false, true, {"service"}},
      {false, false, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> calls;
    TForwardByEmail byEmail;
    if (c.email)
      byEmail = [&](const std::string& p, bool keep) {
        EXPECT_EQ(p, "out/disque");
        calls.push_back(keep ? "mail keep" : "mail delete");
      };
    TForwardToService toService;
    if (c.service)
      toService = [&](const std::string& p) {
        EXPECT_EQ(p, "out/disque");
        calls.push_back("service");
      };
    // Both channels receive the path exactly as given.
    ForwardStatusFile("out/disque", byEmail, toService);
    EXPECT_EQ(calls, c.calls) << c.email << c.service;
  }
}

}  // namespace
}  // namespace korvane::testkit

// E-mail forwarding through the SMTP test peer (tests/peers/smtp.sh), each
// received message parsed back by Python's e-mail package
// (tests/fixtures/received_mail.py). The peer runs on Linux only, hence a POSIX test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>

#include "base/Win1252.h"
#include "delivery/ResultForwarding.h"
#include "fakes/Peers.h"
#include "fakes/ScriptedServer.h"
#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace korvane::testkit {
namespace {

// Writes each byte as two lowercase hex digits, high nibble first, so "\xE9" becomes "e9". This
// lets bytes holding CR, LF or non-ASCII characters pass through the script's line-based output
// intact.
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

struct Received {
  // Field values arrive as single-line text from the script. The body is compared in the form Hex
  // produces.
  std::map<std::string, std::string> Fields;  // envelope-from, to, subject, body ...
  std::vector<std::string> Attachments;       // "NAME HEX"
};

// The messages the peer stored under `subject`, as Python parses them.
std::vector<Received> ReceivedMail(const std::string& maildir, const std::string& subject) {
  std::string out;
  platform::TCaptureOptions options;
  options.OnChunk = [&out](std::string_view b) { out.append(b); };
  platform::TCaptureOutcome outcome;
  const std::string command = "/usr/bin/python3 \"" KORVANE_FIXTURES_DIR "/received_mail.py\" \"" +
                              maildir + "\" \"" + subject + "\"";
  const platform::Outcome started = platform::RunAndCapture(command, options, outcome);
  EXPECT_TRUE(started) << started.Reason();
  EXPECT_EQ(outcome.ExitCode, 0);
  std::vector<Received> messages;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // The value is everything after the first blank, and a line with no blank gets an empty value.
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "message")
      messages.emplace_back();
    else if (key == "attachment")
      messages.back().Attachments.push_back(value);
    else if (!messages.empty())
      messages.back().Fields[key] = value;
  }
  return messages;
}

class ResultMailSmtp : public ::testing::Test {
 protected:
  // The test is skipped when the peer's settings are missing. The host includes the process id and
  // the test name, so each test's subject picks out only its own messages in a shared maildir.
  void SetUp() override {
    if (!peer.Ready()) GTEST_SKIP() << peer.WhyNot();
    mail.Server = {peer.Get("KORVANE_SMTP_HOST"), peer.GetInt("KORVANE_SMTP_PORT")};
    // A host of its own per test, so its messages are told apart by subject.
    mail.BBHost = "SMTPT" + std::to_string(ProcessId()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mail.From = "korvane@station.test";
    mail.To = "ops@example.test; bb@example.test";
  }
  std::vector<Received> Mine() {
    return ReceivedMail(peer.Get("KORVANE_SMTP_MAILDIR"), "Korvane: " + mail.BBHost);
  }

  PeerSettings peer{"smtp", {"KORVANE_SMTP_HOST", "KORVANE_SMTP_PORT", "KORVANE_SMTP_MAILDIR"}};
  TempDir dir;
  ScopedRecorder log;
  TResultMail mail;
};

TEST_F(ResultMailSmtp, TwoOutputsGiveTwoMessagesEachWithItsOwnFile) {
  // The "\xE9" bytes are Windows-1252 and must come back byte for byte, which the hex comparison
  // checks.
  const std::string disque = "SRV01:red 2024-03-15 14:30:00\r\n&red DISQUE C: \xE9t\xE9 97 %\r\n";
  const std::string memoire = "SRV01:green 2024-03-15 14:30:00\r\n";
  WriteText(dir.file("disque"), disque);
  WriteText(dir.file("memoire"), memoire);
  SendResultViaEmail(dir.file("disque"), mail, false);
  SendResultViaEmail(dir.file("memoire"), mail, false);

  EXPECT_TRUE(log->Lines.empty()) << log->Lines.front();
  EXPECT_FALSE(Exists(dir.file("disque")));
  EXPECT_FALSE(Exists(dir.file("memoire")));
  const std::vector<Received> got = Mine();
  ASSERT_EQ(got.size(), 2u);
  for (const Received& m : got) {
    EXPECT_EQ(m.Fields.at("envelope-from"), "korvane@station.test");
    // Both recipients reach the envelope and the To header, joined as ", ".
    EXPECT_EQ(m.Fields.at("envelope-to"), "ops@example.test, bb@example.test");
    EXPECT_EQ(m.Fields.at("from"), "korvane@station.test");
    EXPECT_EQ(m.Fields.at("to"), "ops@example.test, bb@example.test");
    EXPECT_EQ(m.Fields.at("body"), Hex("Result file"));
    ASSERT_EQ(m.Attachments.size(), 1u);
  }
  // The peer's file names order two messages of the same second by their
  // microseconds as text, not always in the order they came.
  std::vector<std::string> attachments{got[0].Attachments[0], got[1].Attachments[0]};
  std::sort(attachments.begin(), attachments.end());
  EXPECT_EQ(attachments,
            (std::vector<std::string>{"disque " + Hex(disque), "memoire " + Hex(memoire)}));
}

// Names that cannot go into the header as they are come back whole from their
// encoded form, as a mail reader decodes it (a control character as "_").
TEST_F(ResultMailSmtp, AttachmentNamesComeBackWholeFromTheirEncodedForm) {
  // Forty repeats of three bytes make a 120-byte name, long enough that the encoded name is split
  // into pieces.
  std::string longName;
  for (int i = 0; i < 40; ++i) longName += "\xE9t\x80";
  const struct {
    std::string file;
    std::string received;  // UTF-8
  } cases[] = {
      {"q\"uote =?x?= \xE9t\xE9 \x80", Win1252ToUtf8("q\"uote =?x?= \xE9t\xE9 \x80")},
      {"a\r\nX-A: 1", "a__X-A: 1"},
      {longName, Win1252ToUtf8(longName)},
  };
  for (const auto& c : cases) {
    // Named in Windows-1252, as the agent names its files.
    platform::WriteFile(dir.file(c.file), "SRV01:green\r\n");
    SendResultViaEmail(dir.file(c.file), mail, false);
  }
  EXPECT_TRUE(log->Lines.empty()) << log->Lines.front();
  std::vector<std::string> attachments;
  // Each send must yield exactly one attachment. Both lists are sorted because messages sent
  // within the same second may be read back in any order.
  for (const Received& m : Mine()) {
    EXPECT_EQ(m.Attachments.size(), 1u);
    attachments.insert(attachments.end(), m.Attachments.begin(), m.Attachments.end());
  }
  std::vector<std::string> expected;
  for (const auto& c : cases) expected.push_back(c.received + " " + Hex("SRV01:green\r\n"));
  std::sort(attachments.begin(), attachments.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(attachments, expected);
}

TEST_F(ResultMailSmtp, AFileAlreadyGoneGoesOutWithoutAttachment) {
  SendResultViaEmail(dir.file("disque"), mail, false);
  EXPECT_TRUE(log->Lines.empty()) << log->Lines.front();
  const std::vector<Received> got = Mine();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Fields.at("body"), Hex("Result file"));
  EXPECT_TRUE(got[0].Attachments.empty());
}

TEST_F(ResultMailSmtp, ARefusedConnectionIsTheLevelFiveLineAndTheFileGoes) {
  // The line must start with the host and this exact port. "onnect" matches the library's text
  // whether it writes "Connect" or "connect".
  mail.Server = {"127.0.0.1", ClosedPort()};
  WriteText(dir.file("disque"), "SRV01:red\r\n");
  SendResultViaEmail(dir.file("disque"), mail, false);
  ASSERT_EQ(log->AtLevel(5).size(), 1u);
  const std::string prefix =
      "ERROR SENDING EMAIL: Server: 127.0.0.1 Port: " + std::to_string(mail.Server.Port);
  const std::string line = log->AtLevel(5)[0];
  EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
  // The library's own text follows the port directly.
  EXPECT_GT(line.size(), prefix.size() + 5) << line;
  EXPECT_NE(line.find("onnect"), std::string::npos) << line;
  EXPECT_FALSE(Exists(dir.file("disque")));
}

TEST_F(ResultMailSmtp, AServerThatNeverAnswersIsGivenUpWithinTheBounds) {
  enum class Server { NeverConnected, Silent, SilentAfterGreeting };
  struct Case {
    const char* name;
    Server server;
  };
  const Case cases[] = {
      {"connection never set up", Server::NeverConnected},
      {"no greeting", Server::Silent},
      // Past the connection, only the bound on the whole exchange applies.
      {"silent after the greeting", Server::SilentAfterGreeting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log->Lines.clear();
    log->Levels.clear();
    std::unique_ptr<UnansweredPort> unanswered;
    std::unique_ptr<ScriptedServer> scripted;
    // With no connection set up, the connect bound applies. The scripted cases instead use a 1500
    // ms bound on the whole exchange.
    long bound = kSmtpConnectMs;
    if (c.server == Server::NeverConnected) {
      unanswered = std::make_unique<UnansweredPort>();
      mail.Server = {"127.0.0.1", unanswered->Port()};
    } else {
      const bool greets = c.server == Server::SilentAfterGreeting;
      // The greeting case answers the greeting and EHLO, then goes silent, so the client is left
      // waiting on its next command's reply.
      scripted = std::make_unique<ScriptedServer>([greets](ScriptedServer::Peer& p) {
        if (greets) {
          p.Send("220 smtp.test ESMTP\r\n");
          (void)p.ReadLine();  // EHLO
          p.Send("250 smtp.test\r\n");
        }
        p.WaitForClose();
      });
      mail.Server = {"127.0.0.1", scripted->Port()};
      // The chained assignment sets both the client's bound and the timing check's bound.
      mail.Server.CallMs = bound = 1500;
    }
    // Each failed send deletes the file, so it is rewritten for every case.
    WriteText(dir.file("disque"), "SRV01:red\r\n");
    const auto start = std::chrono::steady_clock::now();
    SendResultViaEmail(dir.file("disque"), mail, false);
    const auto took = std::chrono::steady_clock::now() - start;
    // The send must last at least the bound minus 100 ms and end within 3 s after it.
    EXPECT_GE(took, std::chrono::milliseconds(bound - 100));
    EXPECT_LT(took, std::chrono::milliseconds(bound + 3000));
    ASSERT_EQ(log->AtLevel(5).size(), 1u);
    EXPECT_EQ(log->AtLevel(5)[0].rfind("ERROR SENDING EMAIL: Server: 127.0.0.1 Port: ", 0), 0u);
    EXPECT_FALSE(Exists(dir.file("disque")));
  }
}

}  // namespace
}  // namespace korvane::testkit

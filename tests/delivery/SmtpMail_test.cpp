#include "delivery/SmtpMail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "fakes/ScriptedServer.h"

namespace korvane {
namespace {

using testkit::ScriptedServer;
using Lines = std::vector<std::string>;

// A plain SMTP server that accepts one message: greeting, then a reply to
// each command, the message's lines up to "." after DATA. With `silentAt` it
// stops answering at the command that begins with it ("." for the message's
// final dot) and waits for the client to give up.
void PlaySmtp(ScriptedServer::Peer& peer, const std::string& silentAt) {
  peer.Send("220 test ESMTP\r\n");
  for (;;) {
    const std::optional<std::string> line = peer.ReadLine();
    if (!line) return;
    const std::string command = line->substr(0, 4);
    if (!silentAt.empty() && command == silentAt) {
      peer.WaitForClose();
      return;
    }
    if (command == "EHLO" || command == "HELO") {
      peer.Send("250 test\r\n");
    } else if (command == "DATA") {
      peer.Send("354 go on\r\n");
      for (std::optional<std::string> data = peer.ReadLine(); data && *data != ".";
           data = peer.ReadLine()) {
      }
      if (silentAt == ".") {
        peer.WaitForClose();
        return;
      }
      peer.Send("250 queued\r\n");
    } else if (command == "QUIT") {
      peer.Send("221 bye\r\n");
      peer.WaitForClose();
      return;
    } else {
      peer.Send("250 ok\r\n");
    }
  }
}

ScriptedServer::Script Smtp(const std::string& silentAt = "") {
  return [silentAt](ScriptedServer::Peer& peer) { PlaySmtp(peer, silentAt); };
}

bool Has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// On every system, through the client library the build ships: the envelope,
// the header, the body and the one attachment reach the server, and no log-in
// is ever tried.
TEST(SmtpMailTest, OneMessageWithItsAttachmentAndNoLogIn) {
  ScriptedServer server(Smtp());
  TMailMessage message;
  message.From = "agent@example.test";
  message.To = {"ops@example.test", "night@example.test"};
  message.Subject = "Korvane: SRV01";
  message.Body = "Result file";
  message.Attachment = TMailAttachment{"disque", "SRV01:green\r\n"};
  SendMailSmtp(TSmtpServer{"127.0.0.1", server.Port()}, message);
  ASSERT_TRUE(server.Finished());

  const Lines got = server.Received();
  EXPECT_TRUE(Has(got, "MAIL FROM:<agent@example.test>")) << ::testing::PrintToString(got);
  EXPECT_TRUE(Has(got, "RCPT TO:<ops@example.test>"));
  EXPECT_TRUE(Has(got, "RCPT TO:<night@example.test>"));
  EXPECT_TRUE(Has(got, "Subject: Korvane: SRV01"));
  EXPECT_TRUE(Has(got, "Result file"));
  EXPECT_TRUE(Has(got, "U1JWMDE6Z3JlZW4NCg=="));  // the attachment's bytes in base64
  EXPECT_EQ(
      std::count_if(got.begin(), got.end(),
                    [](const std::string& l) { return l.find("filename") != std::string::npos; }),
      1);
  EXPECT_TRUE(std::none_of(got.begin(), got.end(),
                           [](const std::string& l) { return l.rfind("AUTH", 0) == 0; }));
}

// A server that takes the connection and never greets is given up at the
// bound of the whole exchange, with the client library's text.
TEST(SmtpMailTest, ASilentServerIsGivenUpAtTheBound) {
  ScriptedServer server([](ScriptedServer::Peer& peer) { peer.WaitForClose(); });
  TSmtpServer smtp{"127.0.0.1", server.Port()};
  smtp.WholeSendTimeoutMs = 800;
  TMailMessage message;
  message.From = "agent@example.test";
  message.To = {"ops@example.test"};
  EXPECT_ANY_THROW(SendMailSmtp(smtp, message));
}

TMailMessage Message() {
  TMailMessage message;
  message.From = "agent@example.test";
  message.To = {"ops@example.test"};
  message.Subject = "Korvane: SRV01";
  message.Body = "Result file";
  message.Attachment = TMailAttachment{"disque", "SRV01:green\r\n"};
  return message;
}

// Wherever the server stops answering, the send ends at the bound of the whole
// exchange: also while the reply to the message's final dot or to QUIT is
// awaited, which the client library otherwise waits for minutes.
TEST(SmtpMailTest, AServerThatStopsAnsweringIsGivenUpAtTheBoundOfTheWholeExchange) {
  constexpr long kBoundMs = 1500;
  const struct {
    const char* silentAt;
    bool sent;  // the message was accepted before the server fell silent
  } cases[] = {{"DATA", false}, {".", false}, {"QUIT", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.silentAt);
    ScriptedServer server(Smtp(c.silentAt));
    TSmtpServer smtp{"127.0.0.1", server.Port()};
    smtp.WholeSendTimeoutMs = kBoundMs;
    const auto start = std::chrono::steady_clock::now();
    bool sent = true;
    try {
      SendMailSmtp(smtp, Message());
    } catch (const std::exception&) {
      sent = false;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(sent, c.sent);
    if (!c.sent) {
      EXPECT_GE(took, std::chrono::milliseconds(kBoundMs - 100));
    }
    EXPECT_LT(took, std::chrono::milliseconds(kBoundMs + 1500));
  }
}

// An address that would change the SMTP commands or the header (a line break
// or NUL ending the command early, "<" or ">" closing the path, a blank adding
// parameters), or a host that would add a user name or a path to the server's
// URL, is refused before any connection is made.
TEST(SmtpMailTest, AnAddressOrHostThatWouldAlterTheCommandsNeverReachesTheWire) {
  const std::string ok = "ops@example.test";
  const std::string from = "agent@example.test";
  const struct {
    const char* name;
    std::string from;
    std::vector<std::string> to;
    std::string host = "127.0.0.1";
  } cases[] = {
      {"CR in a recipient", from, {ok, "a@x\rBcc: spy@evil.test"}},
      {"LF in a recipient", from, {"a@x\nRCPT TO:<spy@evil.test>", ok}},
      {"NUL in a recipient", from, {std::string("a@x\0spy@evil.test", 17)}},
      {"path closed in a recipient", from, {"a@x>NOTIFY=SUCCESS,spy@evil.test"}},
      {"parameters after the sender", "k@x> AUTH=<spy@evil.test", {ok}},
      {"blank in the sender", "k@x SIZE=1 spy@evil.test", {ok}},
      {"escape in the sender", "k@x\x1B[2Jspy@evil.test", {ok}},
      {"DEL in the sender", "k@x\x7Fspy@evil.test", {ok}},
      {"user name in the host", from, {ok}, "spy@127.0.0.1"},
      {"path in the host", from, {ok}, "127.0.0.1/spy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(Smtp());
    TMailMessage message = Message();
    message.From = c.from;
    message.To = c.to;
    try {
      SendMailSmtp(TSmtpServer{c.host, server.Port()}, message);
      ADD_FAILURE() << "sent";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("refus"), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\r'), std::string::npos) << e.what();
    }
    const Lines got = server.Received();
    EXPECT_TRUE(got.empty()) << ::testing::PrintToString(got);
  }
}

// The header lines of the attachment's part that name it: the
// Content-Disposition line and the lines that continue it.
Lines DispositionLines(const Lines& got) {
  Lines out;
  for (const std::string& line : got) {
    if (line.rfind("Content-Disposition: attachment", 0) == 0 ||
        (!out.empty() && (line.rfind(" ", 0) == 0 || line.rfind("\t", 0) == 0)))
      out.push_back(line);
    else if (!out.empty())
      break;
  }
  return out;
}

// The attachment's name goes into its part's header whatever it holds: a plain
// name quoted, any other encoded (RFC 2231: UTF-8, in pieces on lines of their
// own), a control character as "_". Nothing in it can start a header line.
TEST(SmtpMailTest, TheAttachmentNameIsEncodedWhateverItHolds) {
  std::string accents;
  for (int i = 0; i < 30; ++i) accents += "\xE9";  // 60 bytes of UTF-8, 180 encoded
  const struct {
    const char* name;
    std::string fileName;
    Lines header;
  } cases[] = {
      {"plain", "disque", {"Content-Disposition: attachment; filename=\"disque\""}},
      {"line break", "a\r\nX-A: 1", {"Content-Disposition: attachment; filename=\"a__X-A: 1\""}},
      {"controls",
       std::string("b\0\t\x1B\x7F", 5),
       {"Content-Disposition: attachment; filename=\"b____\""}},
      {"quote and backslash",
       "q\"\r\nX-B: \\",
       {"Content-Disposition: attachment;", " filename*=UTF-8''q%22__X-B%3A%20%5C"}},
      {"Windows-1252",
       "\xE9t\xE9 \x80",
       {"Content-Disposition: attachment;", " filename*=UTF-8''%C3%A9t%C3%A9%20%E2%82%AC"}},
      {"long",
       accents,
       {"Content-Disposition: attachment;",
        " filename*0*=UTF-8''%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9;",
        " filename*1*=%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9;",
        " filename*2*=%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(Smtp());
    TMailMessage message = Message();
    message.Attachment->FileName = c.fileName;
    SendMailSmtp(TSmtpServer{"127.0.0.1", server.Port()}, message);
    ASSERT_TRUE(server.Finished());
    const Lines got = server.Received();
    EXPECT_EQ(DispositionLines(got), c.header) << ::testing::PrintToString(got);
    for (const std::string& line : got) {
      EXPECT_NE(line.rfind("X-A:", 0), 0u) << line;
      EXPECT_NE(line.rfind("X-B:", 0), 0u) << line;
      EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace korvane

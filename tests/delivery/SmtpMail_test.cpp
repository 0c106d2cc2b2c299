#include "delivery/SmtpMail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "delivery/CurlReady.h"
#include "fakes/ScriptedServer.h"

namespace korvane {
namespace {

using testkit::ScriptedServer;
using Lines = std::vector<std::string>;

// A plain SMTP server that accepts one message: greeting, then a reply to
// each command, the message's lines up to "." after DATA.
void PlaySmtp(ScriptedServer::Peer& peer) {
  peer.Send("220 test ESMTP\r\n");
  for (;;) {
    const std::optional<std::string> line = peer.ReadLine();
    if (!line) return;
    const std::string command = line->substr(0, 4);
    if (command == "EHLO" || command == "HELO") {
      peer.Send("250 test\r\n");
    } else if (command == "DATA") {
      peer.Send("354 go on\r\n");
      for (std::optional<std::string> data = peer.ReadLine(); data && *data != ".";
           data = peer.ReadLine()) {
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

bool Has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// On every system, through the client library the build ships: the envelope,
// the header, the body and the one attachment reach the server, and no log-in
// is ever tried.
TEST(SmtpMailTest, OneMessageWithItsAttachmentAndNoLogIn) {
  KORVANE_NEEDS_CURL();
  ScriptedServer server(PlaySmtp);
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
  KORVANE_NEEDS_CURL();
  ScriptedServer server([](ScriptedServer::Peer& peer) { peer.WaitForClose(); });
  TSmtpServer smtp{"127.0.0.1", server.Port()};
  smtp.WholeSendTimeoutMs = 800;
  TMailMessage message;
  message.From = "agent@example.test";
  message.To = {"ops@example.test"};
  EXPECT_ANY_THROW(SendMailSmtp(smtp, message));
}

}  // namespace
}  // namespace korvane

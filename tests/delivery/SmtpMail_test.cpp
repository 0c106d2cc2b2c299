#include "delivery/SmtpMail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "delivery/SmtpReply.h"
#include "fakes/ScriptedServer.h"

namespace korvane {
namespace {

using testkit::ScriptedServer;
using Lines = std::vector<std::string>;

// A plain SMTP server that accepts one message: the greeting, then a reply
// to each command, the message's lines up to "." after DATA. The replies to
// the greeting, EHLO, HELO and RCPT are the test's (whole replies, CR LF
// included). After DATA it keeps the message's lines as they came, their
// line ends included, in `data`. After a refusal of RCPT it only reads, so
// that whatever the client still sends shows in Received(). With `silentAt`
// it stops answering at the command that begins with it ("." for the
// message's final dot) and waits for the client to give up.
struct SmtpReplies {
  std::string greeting = "220 test ESMTP\r\n";
  std::string ehlo = "250 test\r\n";
  std::string helo = "250 test\r\n";
  std::string rcpt = "250 ok\r\n";
  std::string silentAt{};
};

// The message's lines after DATA, up to its final "."; false when the server
// is to fall silent there.
bool TakeMessage(ScriptedServer::Peer& peer, const SmtpReplies& replies, Lines* data) {
  peer.Send("354 go on\r\n");
  for (std::optional<std::string> raw = peer.ReadRawLine(); raw; raw = peer.ReadRawLine()) {
    if (data != nullptr) data->push_back(*raw);
    if (*raw == ".\r\n" || *raw == ".\n") break;
  }
  if (replies.silentAt == ".") return false;
  peer.Send("250 queued\r\n");
  return true;
}

void PlaySmtp(ScriptedServer::Peer& peer, const SmtpReplies& replies, Lines* data) {
  peer.Send(replies.greeting);
  bool refused = false;
  for (std::optional<std::string> line = peer.ReadLine(); line; line = peer.ReadLine()) {
    if (refused) continue;
    const std::string command = line->substr(0, 4);
    if (!replies.silentAt.empty() && command == replies.silentAt) {
      peer.WaitForClose();
      return;
    }
    if (command == "EHLO") {
      peer.Send(replies.ehlo);
    } else if (command == "HELO") {
      peer.Send(replies.helo);
    } else if (command == "RCPT") {
      peer.Send(replies.rcpt);
      refused = replies.rcpt[0] != '2';
    } else if (command == "DATA") {
      if (!TakeMessage(peer, replies, data)) {
        peer.WaitForClose();
        return;
      }
    } else if (command == "QUIT") {
      peer.Send("221 bye\r\n");
      peer.WaitForClose();
      return;
    } else {
      peer.Send("250 ok\r\n");
    }
  }
}

ScriptedServer::Script Smtp(const SmtpReplies& replies = {}, Lines* data = nullptr) {
  return [replies, data](ScriptedServer::Peer& peer) { PlaySmtp(peer, replies, data); };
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
  smtp.CallMs = 800;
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
    ScriptedServer server(Smtp({.silentAt = c.silentAt}));
    TSmtpServer smtp{"127.0.0.1", server.Port()};
    smtp.CallMs = kBoundMs;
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

// The commands the client sent, the message's lines and its final "." left
// out.
Lines Commands(const Lines& got) {
  Lines out;
  bool inData = false;
  for (const std::string& line : got) {
    if (!inData) out.push_back(line);
    if (line == "DATA") inData = true;
    if (inData && line == ".") inData = false;
  }
  return out;
}

// A reply of several lines is read to its last line, whatever it is the
// reply to: the next command goes only after it.
TEST(SmtpMailTest, RepliesOfSeveralLinesAreReadWhole) {
  const struct {
    const char* name;
    SmtpReplies replies;
  } cases[] = {
      {"EHLO",
       {.ehlo = "250-test greets you\r\n250-PIPELINING\r\n250-SIZE 10240000\r\n"
                "250-8BITMIME\r\n250 HELP\r\n"}},
      {"greeting", {.greeting = "220-test ESMTP\r\n220-no UCE\r\n220 ready\r\n"}},
      {"RCPT", {.rcpt = "250-2.1.5 ok\r\n250 2.1.5 recipient <ops@example.test> ok\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(Smtp(c.replies));
    SendMailSmtp(TSmtpServer{"127.0.0.1", server.Port()}, Message());
    ASSERT_TRUE(server.Finished());
    const Lines commands = Commands(server.Received());
    ASSERT_EQ(commands.size(), 5u) << ::testing::PrintToString(commands);
    EXPECT_EQ(commands[0].rfind("EHLO ", 0), 0u) << commands[0];
    EXPECT_EQ(commands[1], "MAIL FROM:<agent@example.test>");
    EXPECT_EQ(commands[2], "RCPT TO:<ops@example.test>");
    EXPECT_EQ(commands[3], "DATA");
    EXPECT_EQ(commands[4], "QUIT");
  }
}

// A server that refuses EHLO is greeted with HELO and the same name; one that
// refuses both ends the send with its reply to HELO.
TEST(SmtpMailTest, WhenEhloIsRefusedHeloFollows) {
  const struct {
    const char* name;
    std::string ehlo;
  } cases[] = {
      {"not recognised", "502 5.5.2 Error: command not recognized\r\n"},
      {"several lines", "500-5.5.1 no ESMTP\r\n500 5.5.1 here\r\n"},
      {"busy", "421 4.3.2 try later\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(Smtp({.ehlo = c.ehlo}));
    SendMailSmtp(TSmtpServer{"127.0.0.1", server.Port()}, Message());
    ASSERT_TRUE(server.Finished());
    const Lines commands = Commands(server.Received());
    ASSERT_GE(commands.size(), 3u) << ::testing::PrintToString(commands);
    ASSERT_EQ(commands[0].rfind("EHLO ", 0), 0u) << commands[0];
    EXPECT_EQ(commands[1], "HELO " + commands[0].substr(5));
    EXPECT_EQ(commands[2], "MAIL FROM:<agent@example.test>");
  }

  ScriptedServer server(Smtp({.ehlo = "502 no\r\n", .helo = "550 5.7.1 go away\r\n"}));
  try {
    SendMailSmtp(TSmtpServer{"127.0.0.1", server.Port()}, Message());
    ADD_FAILURE() << "sent";
  } catch (const ESmtpError& e) {
    EXPECT_NE(e.Message().find("550 5.7.1 go away"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("HELO"), std::string::npos) << e.Message();
  }
  ASSERT_TRUE(server.Finished());
  const Lines got = server.Received();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().rfind("HELO ", 0), 0u) << ::testing::PrintToString(got);
}

// A refused recipient ends the send: the error quotes the server's reply,
// harmlessly, and the client sends nothing more, neither the other
// recipients nor the message.
TEST(SmtpMailTest, ARefusedRecipientEndsTheSendWithTheServersReply) {
  const struct {
    const char* name;
    std::string rcpt;
    std::string quoted;
  } cases[] = {
      {"one line", "550 5.1.1 <ops@example.test>: Recipient address rejected\r\n",
       "550 5.1.1 <ops@example.test>: Recipient address rejected"},
      {"several lines, control characters",
       "550-5.1.1 no such\x1B[2J user\r\n550 5.1.1 bye\x07\r\n",
       "550 5.1.1 no such\\x1B[2J user 5.1.1 bye\\x07"},
      {"a temporary refusal", "451 4.3.0 try later\r\n", "451 4.3.0 try later"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(Smtp({.rcpt = c.rcpt}));
    TMailMessage message = Message();
    message.To = {"ops@example.test", "night@example.test"};
    try {
      SendMailSmtp(TSmtpServer{"127.0.0.1", server.Port()}, message);
      ADD_FAILURE() << "sent";
    } catch (const ESmtpError& e) {
      EXPECT_NE(e.Message().find(c.quoted), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find('\x1B'), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find('\x07'), std::string::npos) << e.Message();
    }
    ASSERT_TRUE(server.Finished());
    const Lines got = server.Received();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "RCPT TO:<ops@example.test>") << ::testing::PrintToString(got);
  }
}

// The message's lines travel as the exchange needs them: a line that begins
// with "." gets a second one (else a line "." would end the message early),
// and every line ends with CR LF, a line feed alone included.
TEST(SmtpMailTest, TheMessageLinesAreDotStuffedAndEndWithCrLf) {
  Lines data;
  ScriptedServer server(Smtp({}, &data));
  TMailMessage message = Message();
  message.Attachment.reset();
  message.Body =
      ".hidden\nbare line feed\n.\nCR LF\r\n..two\n. blank\r\nbare CR\r.\rRCPT "
      "TO:<spy@x.test>\r\nlast";
  SendMailSmtp(TSmtpServer{"127.0.0.1", server.Port()}, message);
  ASSERT_TRUE(server.Finished());

  const auto at = std::find(data.begin(), data.end(), "..hidden\r\n");
  ASSERT_NE(at, data.end()) << ::testing::PrintToString(data);
  const Lines body(at, at + std::min<ptrdiff_t>(10, data.end() - at));
  EXPECT_EQ(body, (Lines{"..hidden\r\n", "bare line feed\r\n", "..\r\n", "CR LF\r\n", "...two\r\n",
                         ".. blank\r\n", "bare CR\r\n", "..\r\n", "RCPT TO:<spy@x.test>\r\n",
                         "last\r\n"}));
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data.back(), ".\r\n");
  for (const std::string& line : data) {
    SCOPED_TRACE(line);
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    EXPECT_EQ(line.find('\r'), line.size() - 2);
  }
  // The message's own "." ends it: nothing of it was taken for a command.
  EXPECT_EQ(Commands(server.Received()).back(), "QUIT");
}

}  // namespace
}  // namespace korvane

#include "checks/mail/Pop3Client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/Win1252.h"
#include "fakes/ScriptedServer.h"

namespace korvane {
namespace {

using testkit::ScriptedServer;
using Lines = std::vector<std::string>;

// Answers each expected command in turn; stops at the first line that differs.
// `replies` holds the greeting first, then one reply per command.
ScriptedServer::Script Dialogue(Lines commands, Lines replies) {
  return [commands, replies](ScriptedServer::Peer& peer) {
    peer.Send(replies[0] + "\r\n");
    for (size_t i = 0; i < commands.size(); ++i) {
      const auto line = peer.ReadLine();
      if (line != commands[i]) break;
      if (i + 1 < replies.size()) peer.Send(replies[i + 1] + "\r\n");
    }
    peer.WaitForClose();
  };
}

TPop3Client ClientOf(const ScriptedServer& server, TPop3Timeouts timeouts = {}) {
  TPop3Client pop(timeouts);
  pop.Host = "127.0.0.1";
  pop.Port = server.Port();
  pop.Username = "boite";
  pop.Password = "s3cret";
  return pop;
}

TEST(Pop3Client, ExactlyUserPassStatQuit) {
  ScriptedServer server(Dialogue({"USER boite", "PASS s3cret", "STAT", "QUIT"},
                                 {"+OK ready", "+OK", "+OK Logged in.", "+OK 7 2048", "+OK Bye"}));
  TPop3Client pop = ClientOf(server);
  pop.Connect(2000);
  EXPECT_TRUE(pop.Connected());
  EXPECT_EQ(pop.CheckMessages(), 7u);
  pop.Disconnect();
  EXPECT_FALSE(pop.Connected());
  ASSERT_TRUE(server.Finished());
  EXPECT_EQ(server.Received(), (Lines{"USER boite", "PASS s3cret", "STAT", "QUIT"}));
}

TEST(Pop3Client, MessageCountsOfStat) {
  struct Case {
    const char* reply;
    uint32_t count;
  };
  const Case cases[] = {{"+OK 0 0", 0}, {"+OK 12 1014", 12}, {"+OK 4294967295 1", 4294967295u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    ScriptedServer server(
        Dialogue({"USER boite", "PASS s3cret", "STAT"}, {"+OK", "+OK", "+OK", c.reply}));
    TPop3Client pop = ClientOf(server);
    pop.Connect(2000);
    EXPECT_EQ(pop.CheckMessages(), c.count);
  }
}

// A refusal at any step, or an answer outside the protocol, is an EPop3Error
// naming the step and showing the server's line; the connection stays open,
// so QUIT still goes out.
TEST(Pop3Client, RefusalsAndAnswersOutOfProtocol) {
  struct Case {
    Lines replies;
    const char* message;
  };
  const Case cases[] = {
      {{"-ERR busy"}, "Accueil du serveur : -ERR busy"},
      {{"* OK IMAP4rev1"}, "Accueil du serveur hors protocole : * OK IMAP4rev1"},
      {{"+OK", "-ERR no such user"}, "Réponse à USER : -ERR no such user"},
      {{"+OK", "+OK", "-ERR [AUTH] Authentication failed."},
       "Réponse à PASS : -ERR [AUTH] Authentication failed."},
      {{"+OK", "+OK", "+OKAY"}, "Réponse à PASS hors protocole : +OKAY"},
      {{"+OK", "+OK", "+OK", "-ERR locked"}, "Réponse à STAT : -ERR locked"},
      {{"+OK", "+OK", "+OK", "+OK many 12"}, "Réponse à STAT hors protocole : +OK many 12"},
      {{"+OK", "+OK", "+OK", "+OK 4294967296 1"},
       "Réponse à STAT hors protocole : +OK 4294967296 1"},
      {{"+OK", "+OK", "+OK", "+OK -1 0"}, "Réponse à STAT hors protocole : +OK -1 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Lines commands = {"USER boite", "PASS s3cret", "STAT", "QUIT"};
    commands.erase(commands.begin() + static_cast<long>(c.replies.size() - 1), commands.end() - 1);
    Lines replies = c.replies;
    replies.push_back("+OK bye");
    ScriptedServer server(Dialogue(commands, replies));
    TPop3Client pop = ClientOf(server);
    try {
      pop.Connect(2000);
      pop.CheckMessages();
      ADD_FAILURE() << "no error";
    } catch (const EPop3Error& e) {
      EXPECT_STREQ(e.ClassName(), "EPop3Error");
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(pop.Connected());
    pop.Disconnect();
    EXPECT_FALSE(pop.Connected());
    ASSERT_TRUE(server.Finished());
    EXPECT_EQ(server.Received(), commands);
  }
}

// The password goes out in PASS and nowhere else: a server that echoes it, in
// any letter case, has it blotted out of the message.
TEST(Pop3Client, PasswordEchoedByTheServerIsBlottedOut) {
  const struct {
    const char* reply;
    const char* message;
  } cases[] = {
      {"-ERR bad password s3cret for boite", "Réponse à PASS : -ERR bad password ***** for boite"},
      {"-ERR S3CRETs3cret", "Réponse à PASS : -ERR **********"},
      {"+OKs3cret", "Réponse à PASS hors protocole : +OK*****"},
      // Spaced out, split by a bare CR or a tab, cased otherwise: still hidden.
      {"-ERR s 3 c r e t?", "Réponse à PASS : -ERR *****?"},
      {"-ERR S3\rCR\tET end", "Réponse à PASS : -ERR ***** end"},
      {"-ERR s3\x7F"
       "cret\x1B",
       "Réponse à PASS : -ERR *****\\x1B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    ScriptedServer server(Dialogue({"USER boite", "PASS s3cret", "QUIT"}, {"+OK", "+OK", c.reply}));
    TPop3Client pop = ClientOf(server);
    try {
      pop.Connect(2000);
      ADD_FAILURE() << "logged in";
    } catch (const EPop3Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(UpperCase(e.what()).find("S3CRET"), std::string::npos);
    }
  }
}

// A reply's control characters never reach a message as they came: a CR or a
// tab would start a forged log line, an escape sequence would reach the
// administrator's terminal.
TEST(Pop3Client, ControlCharactersOfARefusalAreEscaped) {
  ScriptedServer server(Dialogue({"USER boite", "QUIT"},
                                 {"+OK", "-ERR no\r2026-12-16 [005] forged\x1B]0;x\x07", "+OK"}));
  TPop3Client pop = ClientOf(server);
  try {
    pop.Connect(2000);
    ADD_FAILURE() << "logged in";
  } catch (const EPop3Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Réponse à USER : -ERR no 2026-12-16 [005] forged\\x1B]0;x\\x07");
  }
}

// A user name or password that would put a second command on the wire is
// refused before anything is sent.
TEST(Pop3Client, LineBreaksInUserOrPasswordAreRefused) {
  const struct {
    std::string user;
    std::string password;
    const char* message;
  } cases[] = {
      {"boite\r\nDELE 1", "s3cret", "Caractère CR, LF ou NUL refusé dans le nom d'utilisateur"},
      {"boite", "s3cret\nDELE 1", "Caractère CR, LF ou NUL refusé dans le mot de passe"},
      {"boite", "s3\rcret", "Caractère CR, LF ou NUL refusé dans le mot de passe"},
      {std::string("bo\0ite", 6), "s3cret",
       "Caractère CR, LF ou NUL refusé dans le nom d'utilisateur"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    bool connected = false;
    {
      ScriptedServer server([&connected](ScriptedServer::Peer&) { connected = true; });
      TPop3Client pop = ClientOf(server);
      pop.Username = c.user;
      pop.Password = c.password;
      try {
        pop.Connect(2000);
        ADD_FAILURE() << "connected";
      } catch (const EPop3Error& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
      EXPECT_FALSE(pop.Connected());
    }
    EXPECT_FALSE(connected);
  }
}

// A server that accepts and keeps silent, or stops in the middle, costs the
// reply bound of one step; the connection is then dropped without QUIT, since
// a late answer could no longer be told from the next one.
TEST(Pop3Client, SilentServerCostsOneReplyBound) {
  struct Case {
    Lines replies;  // what the server answers before it falls silent
    const char* awaited;
  };
  const Case cases[] = {
      {{}, "accueil du serveur"},
      {{"+OK"}, "réponse à USER"},
      {{"+OK", "+OK"}, "réponse à PASS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.awaited);
    ScriptedServer server([&c](ScriptedServer::Peer& peer) {
      for (size_t i = 0; i < c.replies.size(); ++i) {
        peer.Send(c.replies[i] + "\r\n");
        peer.ReadLine();
      }
      peer.WaitForClose();
    });
    TPop3Client pop = ClientOf(server, {1000, 300});
    const auto start = std::chrono::steady_clock::now();
    try {
      pop.Connect(2000);
      ADD_FAILURE() << "logged in";
    } catch (const platform::EReadTimeout& e) {
      EXPECT_EQ(std::string(e.what()),
                "Pas de réponse de 127.0.0.1:" + std::to_string(server.Port()) +
                    " en 300 ms (en attente : " + c.awaited + ")");
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_GE(ms, 290);
    EXPECT_LT(ms, 900);
    EXPECT_FALSE(pop.Connected());
    pop.Disconnect();  // nothing to say to the server
    ASSERT_TRUE(server.Finished());
    const Lines sent = server.Received();
    EXPECT_TRUE(sent.empty() || sent.back() != "QUIT");
  }
}

TEST(Pop3Client, ServerThatHangsUp) {
  ScriptedServer server([](ScriptedServer::Peer& peer) {
    peer.Send("+OK\r\n");
    peer.ReadLine();
    peer.Close();
  });
  TPop3Client pop = ClientOf(server);
  try {
    pop.Connect(2000);
    ADD_FAILURE() << "logged in";
  } catch (const platform::EConnectionClosed& e) {
    EXPECT_EQ(std::string(e.what()),
              "Connexion fermée par 127.0.0.1:" + std::to_string(server.Port()) +
                  " (en attente : réponse à USER)");
  }
  EXPECT_FALSE(pop.Connected());
}

// QUIT that is refused, unanswered or cut off raises; the connection is
// closed whatever happened.
TEST(Pop3Client, FailingQuit) {
  struct Case {
    const char* name;
    const char* reply;  // nullptr: the server hangs up instead
  };
  for (const Case& c : {Case{"refused", "-ERR cannot"}, Case{"hung up", nullptr}}) {
    SCOPED_TRACE(c.name);
    ScriptedServer server([&c](ScriptedServer::Peer& peer) {
      peer.Send("+OK\r\n");
      for (const char* reply : {"+OK", "+OK", "+OK 1 10"}) {
        peer.ReadLine();
        peer.Send(std::string(reply) + "\r\n");
      }
      peer.ReadLine();  // QUIT
      if (c.reply != nullptr) peer.Send(std::string(c.reply) + "\r\n");
      peer.Close();
    });
    TPop3Client pop = ClientOf(server);
    pop.Connect(2000);
    EXPECT_EQ(pop.CheckMessages(), 1u);
    EXPECT_THROW(pop.Disconnect(), Exception);
    EXPECT_FALSE(pop.Connected());
    ASSERT_TRUE(server.Finished());
    EXPECT_EQ(server.Received().back(), "QUIT");
  }
}

}  // namespace
}  // namespace korvane

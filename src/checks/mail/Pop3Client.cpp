/*
 * Runs one POP3 session on one TCP connection: Connect resolves Host, connects, reads the greeting
 * and logs in, CheckMessages sends STAT, and Disconnect sends QUIT. Every command passes through
 * Command, which writes the line with CR LF and reads the answer through Reply. Reply bounds the
 * read by ReplyMs and kPop3MaxReplyLength, then hands the line to ParsePop3Reply together with the
 * password, so the errors it raises never carry the password.
 */
#include "checks/mail/Pop3Client.h"

#include <string_view>
#include <vector>

namespace korvane {

std::string TPop3Client::Reply(const std::string& step) {
  std::string line;
  // A timeout or a closed connection is rethrown as the same type with the awaited step added to
  // its message.
  try {
    line = connection_.ReadLine(timeouts_.ReplyMs, kPop3MaxReplyLength);
  } catch (const platform::EReadTimeout& e) {
    throw platform::EReadTimeout(e.Message() + " (en attente : " + step + ")");
  } catch (const platform::EConnectionClosed& e) {
    throw platform::EConnectionClosed(e.Message() + " (en attente : " + step + ")");
  }
  return ParsePop3Reply(line, step, Password);
}

std::string TPop3Client::Command(const std::string& line, const std::string& verb) {
  connection_.Send(line + "\r\n", timeouts_.ReplyMs);
  return Reply("réponse à " + verb);
}

void TPop3Client::Connect(int connectTimeoutMs) {
  // A line break inside a value would put a command of its own on the wire.
  const std::pair<const std::string*, const char*> values[] = {{&Username, "le nom d'utilisateur"},
                                                               {&Password, "le mot de passe"}};
  for (const auto& [value, name] : values)
    if (value->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      throw EPop3Error(std::string("Caractère CR, LF ou NUL refusé dans ") + name);

  connection_.Close();
  const std::vector<platform::IpAddress> addresses =
      platform::ResolveHost(Host, timeouts_.ResolveMs);
  connection_.Connect(Host, addresses, Port, connectTimeoutMs);
  Reply("accueil du serveur");
  Command("USER " + Username, "USER");
  Command("PASS " + Password, "PASS");
}

uint32_t TPop3Client::CheckMessages() {
  return ParsePop3MessageCount(Command("STAT", "STAT"), Password);
}

void TPop3Client::Disconnect() {
  if (!Connected()) return;
  try {
    Command("QUIT", "QUIT");
  } catch (...) {
    // The connection is closed before rethrowing, so a failed QUIT still leaves no connection
    // open.
    connection_.Close();
    throw;
  }
  connection_.Close();
}

}  // namespace korvane

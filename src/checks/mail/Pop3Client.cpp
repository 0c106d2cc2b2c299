#include "checks/mail/Pop3Client.h"

#include <string_view>
#include <vector>

#include "base/Convert.h"
#include "base/PeerText.h"
#include "base/Win1252.h"

namespace korvane {

namespace {

constexpr std::string_view kOk = "+OK";
constexpr std::string_view kErr = "-ERR";

// True when `line` is the status `status` alone or followed by a blank.
bool HasStatus(const std::string& line, std::string_view status) {
  return line.compare(0, status.size(), status) == 0 &&
         (line.size() == status.size() || line[status.size()] == ' ');
}

std::string Capitalised(std::string text) {
  if (!text.empty()) text[0] = UpperCase(text.substr(0, 1))[0];
  return text;
}

}  // namespace

std::string TPop3Client::Shown(const std::string& serverText) const {
  // A server may echo the password spaced out, split by a bare CR or in
  // another letter case: the comparison ignores blanks, control characters and
  // case, and every byte of a match is hidden behind one mark.
  const auto ignored = [](char c) { return c == ' ' || IsControlCharacter(c); };
  std::string secret;
  for (const char c : UpperCase(Password))
    if (!ignored(c)) secret += c;
  if (secret.empty()) return PeerText(serverText);

  const std::string upper = UpperCase(serverText);
  std::string squeezed;        // the reply without the ignored characters
  std::vector<size_t> origin;  // where each of its characters stands in the reply
  for (size_t i = 0; i < upper.size(); ++i) {
    if (ignored(upper[i])) continue;
    squeezed += upper[i];
    origin.push_back(i);
  }
  std::string out;
  size_t from = 0;  // in the reply
  for (size_t at = squeezed.find(secret); at != std::string::npos;
       at = squeezed.find(secret, at + secret.size())) {
    out += PeerText(std::string_view(serverText).substr(from, origin[at] - from));
    out += "*****";
    from = origin[at + secret.size() - 1] + 1;
  }
  return out + PeerText(std::string_view(serverText).substr(from));
}

std::string TPop3Client::Reply(const std::string& step) {
  std::string line;
  try {
    line = connection_.ReadLine(timeouts_.ReplyMs, kPop3MaxReplyLength);
  } catch (const platform::EReadTimeout& e) {
    throw platform::EReadTimeout(e.Message() + " (en attente : " + step + ")");
  } catch (const platform::EConnectionClosed& e) {
    throw platform::EConnectionClosed(e.Message() + " (en attente : " + step + ")");
  }
  if (HasStatus(line, kOk)) return line.substr(std::min(line.size(), kOk.size() + 1));
  if (HasStatus(line, kErr)) throw EPop3Error(Capitalised(step) + " : " + Shown(line));
  throw EPop3Error(Capitalised(step) + " hors protocole : " + Shown(line));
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
  // "+OK count size"
  const std::string text = Command("STAT", "STAT");
  uint32_t count = 0;
  if (!TryDigitsToUInt32(std::string_view(text).substr(0, text.find(' ')), count))
    throw EPop3Error("Réponse à STAT hors protocole : " + Shown("+OK " + text));
  return count;
}

void TPop3Client::Disconnect() {
  if (!Connected()) return;
  try {
    Command("QUIT", "QUIT");
  } catch (...) {
    connection_.Close();
    throw;
  }
  connection_.Close();
}

}  // namespace korvane

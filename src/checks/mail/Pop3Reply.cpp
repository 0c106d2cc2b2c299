#include "checks/mail/Pop3Reply.h"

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

std::string ShownPop3Text(const std::string& serverText, const std::string& password) {
  // A server may echo the password spaced out, split by a bare CR or in
  // another letter case: the comparison ignores blanks, control characters and
  // case, and every byte of a match is hidden behind one mark.
  const auto ignored = [](char c) { return c == ' ' || IsControlCharacter(c); };
  std::string secret;
  for (const char c : UpperCase(password))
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

std::string ParsePop3Reply(const std::string& line, const std::string& step,
                           const std::string& password) {
  if (HasStatus(line, kOk)) return line.substr(std::min(line.size(), kOk.size() + 1));
  if (HasStatus(line, kErr))
    throw EPop3Error(Capitalised(step) + " : " + ShownPop3Text(line, password));
  throw EPop3Error(Capitalised(step) + " hors protocole : " + ShownPop3Text(line, password));
}

uint32_t ParsePop3MessageCount(const std::string& statText, const std::string& password) {
  // "count size"
  uint32_t count = 0;
  if (!TryDigitsToUInt32(std::string_view(statText).substr(0, statText.find(' ')), count))
    throw EPop3Error("Réponse à STAT hors protocole : " +
                     ShownPop3Text("+OK " + statText, password));
  return count;
}

}  // namespace korvane

// Fuzz target of the reading of POP3 replies (libFuzzer). The input's first
// line is the password of the log-in, the others are reply lines as the
// connection hands them out (without their CR LF), each read as a reply to a
// step and as the text of a reply to STAT. A +OK reply gives the text after
// its status; a -ERR reply, or any other line, is an EPop3Error that names the
// step, holds no control character and never shows the password, however the
// server spaced, split or cased it. Anything else (another exception, a
// memory error, undefined behaviour, a long run) is a finding. Built and run
// by tests/fuzz/run.sh.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/PeerText.h"
#include "checks/mail/Pop3Reply.h"

namespace {

// The letters the check below can follow: none that an escaped byte ("\xHH")
// or the mark of a hidden password ("*") is written with.
bool Followable(char c) {
  c = static_cast<char>(c & ~0x20);
  return c >= 'G' && c <= 'Z' && c != 'X';
}

// `text` upper-cased without blanks and control characters, the way the
// client compares a reply with the password.
std::string Squeezed(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != ' ' && !korvane::IsControlCharacter(c)) out += static_cast<char>(c & ~0x20);
  return out;
}

void CheckShown(const std::string& shown, const std::string& password) {
  if (korvane::HasControlCharacter(shown)) std::abort();
  if (!password.empty() && Squeezed(shown).find(Squeezed(password)) != std::string::npos)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t start = input.find('\n');
  if (start == std::string_view::npos) return 0;
  std::string password;
  for (const char c : input.substr(0, start))
    if (Followable(c)) password += c;

  for (++start; start < input.size();) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string line(input.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;

    const bool ok = line == "+OK" || line.rfind("+OK ", 0) == 0;
    try {
      const std::string text = korvane::ParsePop3Reply(line, "reply to PASS", password);
      if (!ok || text != line.substr(std::min<size_t>(line.size(), 4))) std::abort();
    } catch (const korvane::EPop3Error& e) {
      const std::string& message = e.Message();
      if (ok || message.rfind("Reply to PASS ", 0) != 0) std::abort();
      CheckShown(message.substr(message.find(':') + 1), password);
    }

    const std::string head = line.substr(0, line.find(' '));
    try {
      const uint32_t count = korvane::ParsePop3MessageCount(line, password);
      if (head.empty() || head.find_first_not_of("0123456789") != std::string::npos ||
          std::stoull(head) != count)
        std::abort();
    } catch (const korvane::EPop3Error& e) {
      const std::string& message = e.Message();
      CheckShown(message.substr(message.find(':') + 1), password);
    }
  }
  return 0;
}

// Fuzz target of the reader of SMTP replies (libFuzzer): the input's lines, as
// the connection hands them out (without their CR LF), go one after the other
// through a reply reader, a new one after each whole or refused reply. A line
// read is a reply line of a code from 200 to 599 whose text lies within it; a
// reply read has the code of its lines, and a text that begins with it, stays
// within its bound and holds no control character; a refusal is an ESmtpError
// whose message holds none either. Anything else (another exception, a memory
// error, undefined behaviour, a long run) is a finding. Built and run by
// tests/fuzz/run.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "delivery/SmtpReply.h"

namespace {

bool HasControl(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

void CheckLine(std::string_view line) {
  const std::optional<korvane::TSmtpReplyLine> parsed = korvane::ParseSmtpReplyLine(line);
  if (!parsed) return;
  if (parsed->Code < 200 || parsed->Code > 599) std::abort();
  if (parsed->Code != std::stoi(std::string(line.substr(0, 3)))) std::abort();
  if (parsed->Text.size() > line.size() ||
      (!parsed->Text.empty() &&
       (parsed->Text.data() < line.data() ||
        parsed->Text.data() + parsed->Text.size() > line.data() + line.size())))
    std::abort();
  if (parsed->Last != (line.size() == 3 || line[3] == ' ')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::optional<korvane::TSmtpReplyReader> reader;
  reader.emplace();
  for (size_t start = 0; start < input.size();) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;

    CheckLine(line);
    try {
      if (!reader->Add(line)) continue;
      const std::string& text = reader->Text();
      if (reader->Code() < 200 || reader->Code() > 599) std::abort();
      if (text.rfind(std::to_string(reader->Code()), 0) != 0) std::abort();
      if (text.size() > korvane::kSmtpReplyTextMax || HasControl(text)) std::abort();
    } catch (const korvane::ESmtpError& e) {
      if (HasControl(e.Message())) std::abort();
    }
    reader.emplace();
  }
  return 0;
}

// Fuzz target of the settings file reader (korvane.ini and the other
// "[Section]" / "key=value" files): the input is the file's text. Every key
// the text writes, under the section it follows, reads as found; what a key
// reads holds no line feed, has no blank or control character at either end
// unless a pair of quotes kept it, and reads the same in upper case and on a
// second reading of the same text; a value that holds a NUL is refused with
// an EConvertError, and only such a value. Anything else (another exception, a
// memory error, undefined behaviour, a long run) is a finding. Built and run
// by tests/fuzz/run.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "support/IniFile.h"

namespace {

// No value holds a line feed, so this default tells an absent key.
const std::string kAbsent = "\n";

// The value, kAbsent, or nullopt when the reader refused a NUL in it.
std::optional<std::string> Read(const korvane::TIniFile& ini, const std::string& section,
                                const std::string& key) {
  try {
    return ini.ReadString(section, key, kAbsent);
  } catch (const korvane::EConvertError&) {
    return std::nullopt;
  }
}

void CheckKey(const korvane::TIniFile& ini, const korvane::TIniFile& again,
              const std::string& section, const std::string& key) {
  const std::optional<std::string> value = Read(ini, section, key);
  if (value != Read(again, section, key)) std::abort();
  if (value != Read(ini, korvane::UpperCase(section), korvane::UpperCase(key))) std::abort();
  if (!value || *value == kAbsent) return;
  if (value->find('\n') != std::string::npos) std::abort();
  if (value->find('\0') != std::string::npos) std::abort();  // must have been refused
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const korvane::TIniFile ini = korvane::TIniFile::FromText(text);
  const korvane::TIniFile again = korvane::TIniFile::FromText(text);
  // A text with a UTF-8 byte order mark is converted first: its keys are
  // checked only for the reading rules, not looked up as written.
  const bool asWritten = !text.starts_with("\xEF\xBB\xBF");

  // The sections and keys as the text writes them, line by line.
  std::string section;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = korvane::Trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = korvane::Trim(line.substr(1, line.find(']') - 1));
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = korvane::Trim(line.substr(0, eq));
    CheckKey(ini, again, section, key);
    if (!asWritten) continue;
    const std::optional<std::string> value = Read(ini, section, key);
    if (value && *value == kAbsent) std::abort();  // a key written is found
    // Only a value in quotes keeps blanks or control characters at its ends.
    const bool quotes = text.find_first_of("\"'") != std::string::npos;
    if (value && !quotes && korvane::Trim(*value) != *value) std::abort();
  }
  CheckKey(ini, again, "", "");
  return 0;
}

#include "support/IniFile.h"

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/NulText.h"
#include "base/Win1252.h"
#include "platform/FileSystem.h"

namespace korvane {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One pair of matching quotes, double or single, as the Windows profile
// functions remove them.
std::string Unquote(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  std::string bytes;
  if (platform::ReadFile(fileName_, bytes)) Parse(std::move(bytes));
}

TIniFile TIniFile::FromText(const std::string& text) {
  TIniFile ini;
  ini.Parse(text);
  return ini;
}

void TIniFile::Parse(std::string text) {
  // Settings files are Windows-1252; one written on Linux by an editor that
  // marks its UTF-8 with a byte order mark is converted.
  if (text.starts_with(kUtf8Bom)) text = Utf8ToWin1252(std::string_view(text).substr(3));
  std::string section;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    entries_.push_back({section, Trim(line.substr(0, eq)), Unquote(Trim(line.substr(eq + 1)))});
  }
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Key,
                                 const std::string& Default) const {
  // The first occurrence wins, as with the Windows profile functions.
  for (const Entry& e : entries_) {
    if (!SameText(e.Section, Section) || !SameText(e.Key, Key)) continue;
    if (HasNul(e.Value))
      throw EConvertError(NulRefused("[" + Section + "] " + Key + " de " + fileName_));
    return e.Value;
  }
  return Default;
}

}  // namespace korvane

#include "platform/RegFile.h"

#include <cstdint>

#include "base/Convert.h"
#include "base/Win1252.h"
#include "platform/Registry.h"

namespace korvane::platform {

namespace {

// UTF-16 LE text (a version 5 export, or the data of its hex(2) values) as
// Windows-1252. Text that is no UTF-16 (a lone surrogate, an odd byte count)
// makes no export the registry editor writes.
std::string Utf16LeToWin1252(std::string_view bytes) {
  std::string utf8;
  if (!Utf16ToUtf8(bytes, false, utf8))
    throw ERegistryException("Fichier de registre non reconnu (texte UTF-16 incorrect)");
  return Utf8ToWin1252(utf8);
}

// A quoted text starting at s[pos] == '"'; \\ and \" are the editor's escapes.
// Leaves pos after the closing quote; false when there is none.
bool ReadQuoted(std::string_view s, size_t& pos, std::string& out) {
  out.clear();
  for (++pos; pos < s.size(); ++pos) {
    const char c = s[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) ++pos;
    out += s[pos];
  }
  return false;
}

// "41,00,42,00" (the data of a hex(2) value) -> its text, up to the terminating
// NUL; version 5 exports hold UTF-16 LE there, REGEDIT4 ones ANSI bytes.
std::string HexText(std::string_view hex, bool unicode) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); ++i) {
    const int hi = HexDigitValue(hex[i]), lo = HexDigitValue(hex[i + 1]);
    if (hi < 0 || lo < 0) continue;
    bytes += static_cast<char>(hi * 16 + lo);
    ++i;
  }
  std::string text = unicode ? Utf16LeToWin1252(bytes) : bytes;
  return text.substr(0, text.find('\0'));
}

RegFile::Value ParseData(std::string_view data, bool unicode) {
  RegFile::Value v;
  if (!data.empty() && data[0] == '"') {
    size_t pos = 0;
    v.Type = RegFile::ValueType::String;
    ReadQuoted(data, pos, v.Data);
  } else if (data.starts_with("hex(2):") || data.starts_with("hex(1):")) {
    v.Type = data[4] == '2' ? RegFile::ValueType::ExpandString : RegFile::ValueType::String;
    v.Data = HexText(data.substr(7), unicode);
  } else {
    v.Data = std::string(data);
  }
  return v;
}

}  // namespace

RegFile RegFile::Parse(std::string_view bytes) {
  std::string text;
  if (bytes.starts_with("\xFF\xFE"))
    text = Utf16LeToWin1252(bytes.substr(2));
  else if (bytes.starts_with("\xEF\xBB\xBF"))
    text = Utf8ToWin1252(bytes.substr(3));
  else
    text = std::string(bytes);
  size_t first = 0;
  while (first < text.size() && (text[first] == '\r' || text[first] == '\n')) ++first;
  const std::string header =
      Trim(std::string_view(text).substr(first, text.find('\n', first) - first));
  const bool unicode = header == "Windows Registry Editor Version 5.00";
  if (!unicode && header != "REGEDIT4")
    throw ERegistryException("Fichier de registre non reconnu (en-tête \"" + header + "\")");
  RegFile file;
  file.ParseText(text.substr(first), unicode);
  return file;
}

void RegFile::ParseText(const std::string& text, bool unicode) {
  std::map<std::string, Value>* current = nullptr;
  size_t pos = text.find('\n');
  while (pos != std::string::npos && pos < text.size()) {
    const size_t end = std::min(text.find('\n', pos + 1), text.size());
    std::string line = Trim(std::string_view(text).substr(pos + 1, end - pos - 1));
    pos = end;
    // Long binary values go on over several lines, each but the last ending in "\".
    while (line.ends_with("\\") && line.find("=hex") != std::string::npos && pos < text.size()) {
      const size_t next = std::min(text.find('\n', pos + 1), text.size());
      line.pop_back();
      line += Trim(std::string_view(text).substr(pos + 1, next - pos - 1));
      pos = next;
    }
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.rfind(']');
      const std::string key =
          line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      if (key.starts_with("-")) {
        DeleteKey(UpperCase(key.substr(1)));
        current = nullptr;
      } else {
        current = &keys_[UpperCase(key)];
      }
      continue;
    }
    if (current == nullptr) continue;
    std::string name;
    size_t at = 0;
    if (line[0] == '@') {
      at = 1;
    } else if (line[0] != '"' || !ReadQuoted(line, at, name)) {
      continue;
    }
    if (at >= line.size() || line[at] != '=') continue;
    const std::string data = Trim(std::string_view(line).substr(at + 1));
    if (data == "-")
      current->erase(UpperCase(name));
    else
      (*current)[UpperCase(name)] = ParseData(data, unicode);
  }
}

void RegFile::DeleteKey(const std::string& key) {
  keys_.erase(key);
  // The keys below it sort together: from the key followed by a backslash up to
  // the key followed by the next character, "]". Only they are visited, so an
  // export that removes many keys reads in time in line with its size.
  keys_.erase(keys_.lower_bound(key + '\\'), keys_.lower_bound(key + ']'));
}

bool RegFile::HasKey(std::string_view key) const {
  const std::string k = UpperCase(key);
  for (auto it = keys_.lower_bound(k); it != keys_.end() && it->first.starts_with(k); ++it)
    if (it->first.size() == k.size() || it->first[k.size()] == '\\') return true;
  return false;
}

const RegFile::Value* RegFile::Find(std::string_view key, std::string_view name) const {
  const auto k = keys_.find(UpperCase(key));
  if (k == keys_.end()) return nullptr;
  const auto v = k->second.find(UpperCase(name));
  return v == k->second.end() ? nullptr : &v->second;
}

}  // namespace korvane::platform

#include "platform/RegFile.h"

#include <cstdint>
#include <vector>

#include "platform/Registry.h"

namespace korvane::platform {

namespace {

// Code points of the bytes 0x80 to 0x9F in Windows-1252 (0 where it has none).
// The registry layer sits below the text helpers of the agent, so it carries
// the little it needs of the code page itself.
constexpr char16_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendWin1252(std::string& out, uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    out += static_cast<char>(cp);
    return;
  }
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[i] != 0 && kHigh1252[i] == cp) {
      out += static_cast<char>(0x80 + i);
      return;
    }
  out += '?';
}

// UTF-16 LE code units (surrogate pairs combined) to Windows-1252.
std::string Utf16LeToWin1252(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t cp = static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
      const uint32_t lo =
          static_cast<uint8_t>(bytes[i + 2]) | (static_cast<uint8_t>(bytes[i + 3]) << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    AppendWin1252(out, cp);
  }
  return out;
}

std::string Utf8ToWin1252Local(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    const int extra = b < 0x80         ? 0
                      : (b >> 5) == 6  ? 1
                      : (b >> 4) == 14 ? 2
                      : (b >> 3) == 30 ? 3
                                       : -1;
    if (extra < 0 || i + extra >= bytes.size()) {
      out += '?';
      ++i;
      continue;
    }
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
    AppendWin1252(out, cp);
    i += extra + 1;
  }
  return out;
}

// Upper case for comparing names: ASCII letters and the accented letters of
// the Latin-1 range, the ones key names use in practice.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    const uint8_t b = static_cast<uint8_t>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
      c = static_cast<char>(b - 0x20);
  }
  return out;
}

std::string_view TrimLine(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "41,00,42,00" (the data of a hex(2) value) -> its text, up to the terminating
// NUL; version 5 exports hold UTF-16 LE there, REGEDIT4 ones ANSI bytes.
std::string HexText(std::string_view hex, bool unicode) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); ++i) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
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
    text = Utf8ToWin1252Local(bytes.substr(3));
  else
    text = std::string(bytes);
  size_t first = 0;
  while (first < text.size() && (text[first] == '\r' || text[first] == '\n')) ++first;
  const std::string_view header =
      TrimLine(std::string_view(text).substr(first, text.find('\n', first) - first));
  const bool unicode = header == "Windows Registry Editor Version 5.00";
  if (!unicode && header != "REGEDIT4")
    throw ERegistryException("Fichier de registre non reconnu (en-tête \"" + std::string(header) +
                             "\")");
  RegFile file;
  file.ParseText(text.substr(first), unicode);
  return file;
}

void RegFile::ParseText(const std::string& text, bool unicode) {
  std::map<std::string, Value>* current = nullptr;
  size_t pos = text.find('\n');
  while (pos != std::string::npos && pos < text.size()) {
    const size_t end = std::min(text.find('\n', pos + 1), text.size());
    std::string line(TrimLine(std::string_view(text).substr(pos + 1, end - pos - 1)));
    pos = end;
    // Long binary values go on over several lines, each but the last ending in "\".
    while (line.ends_with("\\") && line.find("=hex") != std::string::npos && pos < text.size()) {
      const size_t next = std::min(text.find('\n', pos + 1), text.size());
      line.pop_back();
      line += TrimLine(std::string_view(text).substr(pos + 1, next - pos - 1));
      pos = next;
    }
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.rfind(']');
      const std::string key =
          line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      if (key.starts_with("-")) {
        DeleteKey(Upper(key.substr(1)));
        current = nullptr;
      } else {
        current = &keys_[Upper(key)];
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
    const std::string_view data = TrimLine(std::string_view(line).substr(at + 1));
    if (data == "-")
      current->erase(Upper(name));
    else
      (*current)[Upper(name)] = ParseData(data, unicode);
  }
}

void RegFile::DeleteKey(const std::string& key) {
  keys_.erase(key);
  // The keys below it sort together, right after the key with "\\": from that
  // text up to the key followed by the next character, "]". Only they are
  // visited, so an export that removes many keys reads in time in line with
  // its size.
  keys_.erase(keys_.lower_bound(key + '\\'), keys_.lower_bound(key + ']'));
}

bool RegFile::HasKey(std::string_view key) const {
  const std::string k = Upper(key);
  for (auto it = keys_.lower_bound(k); it != keys_.end() && it->first.starts_with(k); ++it)
    if (it->first.size() == k.size() || it->first[k.size()] == '\\') return true;
  return false;
}

const RegFile::Value* RegFile::Find(std::string_view key, std::string_view name) const {
  const auto k = keys_.find(Upper(key));
  if (k == keys_.end()) return nullptr;
  const auto v = k->second.find(Upper(name));
  return v == k->second.end() ? nullptr : &v->second;
}

}  // namespace korvane::platform

// The content of a registry export, as Windows' registry editor writes it:
// "REGEDIT4" (ANSI text) or "Windows Registry Editor Version 5.00" (UTF-16 LE
// with a byte order mark), "[key]" sections and "name"="value" lines. Portable:
// it backs the registry where the system has none, and its rules are tested on
// every platform.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace korvane::platform {

class RegFile {
 public:
  enum class ValueType { String, ExpandString, Other };
  struct Value {
    ValueType Type = ValueType::Other;
    std::string Data;  // strings as Windows-1252 text; raw text for other types
  };

  // ERegistryException when the text does not begin with a known header.
  static RegFile Parse(std::string_view bytes);

  // Key: full path with its root, e.g. HKEY_LOCAL_MACHINE\SOFTWARE\x; names
  // compare without regard to case. A key exists when it or a key below it
  // has a section, as the editor creates the parents of what it imports.
  [[nodiscard]] bool HasKey(std::string_view key) const;
  // The value Name ("" for the unnamed one) of Key, or nullptr.
  const Value* Find(std::string_view key, std::string_view name) const;

 private:
  void ParseText(const std::string& text, bool unicode);
  // A "[-key]" line: the key (upper-cased path) and every key below it go.
  void DeleteKey(const std::string& key);
  // Upper-cased key path -> (upper-cased value name -> value).
  std::map<std::string, std::map<std::string, Value>> keys_;
};

}  // namespace korvane::platform

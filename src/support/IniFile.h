// TIniFile: read access to a Windows-style settings file ("[Section]" headers,
// "key=value" lines). Sections and keys compare without regard to case, as the
// Windows profile functions do; values are Windows-1252 text.
#pragma once

#include <string>
#include <vector>

namespace korvane {

class TIniFile {
 public:
  // Reads the whole file once. A missing or unreadable file reads as empty, so
  // every key gives its default: a station without settings file is no error.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  // The value of Key in Section, or Default when either is absent. Blanks around
  // the value are dropped, and one pair of enclosing quotes (double or single)
  // is removed so that a value can keep leading or trailing blanks. A value
  // that holds a NUL byte is refused (EConvertError naming the key and the
  // file): settings become names and paths, which the system would cut there.
  std::string ReadString(const std::string& Section, const std::string& Key,
                         const std::string& Default) const;

  // Parses settings text; exposed so the reading rules can be checked on text.
  static TIniFile FromText(const std::string& text);

 private:
  TIniFile() = default;
  void Parse(std::string text);

  struct Entry {
    std::string Section;  // as written, compared without regard to case
    std::string Key;
    std::string Value;
  };
  std::string fileName_;
  std::vector<Entry> entries_;
};

}  // namespace korvane

// File name masks as the configurations write them for Windows: "*" stands for
// any run of characters, "?" for exactly one, and letters match without regard
// to case (Windows-1252 rules), as the Windows file system compares names.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

class TFileMask {
 public:
  explicit TFileMask(std::string_view mask);
  // The name (Windows-1252) matches the whole mask.
  bool Matches(std::string_view name) const;

 private:
  std::string folded_;  // the mask in upper case, folded once for every name tested
};

}  // namespace korvane

// File name masks as the configurations write them for Windows: "*" stands for
// any run of characters, "?" for exactly one, and letters match without regard
// to case (Windows-1252 rules), as the Windows file system compares names.
#pragma once

#include <string_view>

#include "base/Wildcard.h"

namespace korvane {

class TFileMask {
 public:
  explicit TFileMask(std::string_view mask);
  // The name (Windows-1252) matches the whole mask.
  bool Matches(std::string_view name) const { return pattern_.Matches(name); }

 private:
  TWildcard pattern_;  // compiled once for every name tested
};

}  // namespace korvane

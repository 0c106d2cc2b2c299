#include "checks/files/FileMask.h"

#include <array>

#include "base/Win1252.h"

namespace korvane {

namespace {

// Upper case of every byte, built once: a scan tests each name of a directory
// that may hold hundreds of thousands of files.
const std::array<char, 256>& FoldTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = UpperCase(std::string(1, static_cast<char>(c)))[0];
    return t;
  }();
  return table;
}

char Fold(char c) {
  return FoldTable()[static_cast<unsigned char>(c)];
}

}  // namespace

TFileMask::TFileMask(std::string_view mask) {
  // Windows reads "*.*" as every file, those without a dot included; a
  // configuration written there means exactly that.
  if (mask == "*.*") mask = "*";
  folded_.reserve(mask.size());
  for (char c : mask) folded_ += Fold(c);
}

bool TFileMask::Matches(std::string_view name) const {
  // Greedy matching that falls back to the last "*": linear for the usual masks.
  size_t n = 0, m = 0;
  size_t starMask = std::string::npos, starName = 0;
  while (n < name.size()) {
    if (m < folded_.size() && folded_[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < folded_.size() && (folded_[m] == '?' || folded_[m] == Fold(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < folded_.size() && folded_[m] == '*') ++m;
  return m == folded_.size();
}

}  // namespace korvane

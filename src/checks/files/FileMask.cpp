#include "checks/files/FileMask.h"

namespace korvane {

namespace {

// Windows reads "*.*" as every file, those without a dot included; a
// configuration written there means exactly that.
std::string_view WindowsMask(std::string_view mask) {
  return mask == "*.*" ? "*" : mask;
}

}  // namespace

TFileMask::TFileMask(std::string_view mask)
    : pattern_(WindowsMask(mask), TWildcard::Case::Blind, TWildcard::QuestionMark::AnyChar) {}

}  // namespace korvane

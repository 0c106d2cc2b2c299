// Patterns in which "*" stands for any run of characters (none too) and,
// where the caller asks for it, "?" for exactly one; every other byte stands
// for itself, compared exactly or without regard to letter case by the
// Windows-1252 rules. The pattern is compiled once into one bit per position
// and a table of them per byte value; a text is then read once, each byte
// costing ceil(positions / 64) word operations and never a step back, so no
// pattern can make a name cost more than its length times the pattern's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korvane {

class TWildcard {
 public:
  enum class Case {
    Exact,  // bytes as they are
    Blind,  // letters by their Windows-1252 upper case
  };
  enum class QuestionMark {
    Literal,  // "?" stands for itself
    AnyChar,  // "?" stands for exactly one character
  };

  TWildcard(std::string_view pattern, Case letterCase, QuestionMark questionMark);

  // The whole text matches the whole pattern.
  bool Matches(std::string_view text) const;

 private:
  using Bits = std::vector<uint64_t>;

  // Sets, in `state` (words_ words), the position after each active "*": a
  // "*" also matches no character.
  void CloseStars(uint64_t* state) const;
  bool MatchesInOneWord(std::string_view text) const;

  size_t positions_ = 0;  // pattern characters, runs of "*" made one, plus the end
  size_t words_ = 0;
  Bits advance_;  // per byte value: the positions a byte of that value moves past
  Bits stars_;    // the positions that hold "*"
};

}  // namespace korvane

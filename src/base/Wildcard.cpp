#include "base/Wildcard.h"

#include <array>
#include <string>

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

void SetBit(std::vector<uint64_t>& bits, size_t offset, size_t i) {
  bits[offset + i / 64] |= uint64_t{1} << (i % 64);
}

}  // namespace

TWildcard::TWildcard(std::string_view pattern, Case letterCase, QuestionMark questionMark) {
  std::string p;  // the pattern, each run of "*" made one
  for (const char c : pattern)
    if (c != '*' || p.empty() || p.back() != '*') p += c;
  positions_ = p.size() + 1;
  words_ = (positions_ + 63) / 64;
  advance_.assign(256 * words_, 0);
  stars_.assign(words_, 0);
  const auto& fold = FoldTable();
  for (size_t i = 0; i < p.size(); ++i) {
    const auto pc = static_cast<unsigned char>(p[i]);
    if (p[i] == '*') {
      SetBit(stars_, 0, i);
      continue;
    }
    for (int c = 0; c < 256; ++c) {
      const bool same = letterCase == Case::Blind ? fold[c] == fold[pc] : c == pc;
      if (same || (p[i] == '?' && questionMark == QuestionMark::AnyChar))
        SetBit(advance_, static_cast<size_t>(c) * words_, i);
    }
  }
}

void TWildcard::CloseStars(uint64_t* state) const {
  // Runs of "*" are one position: one step reaches past each.
  uint64_t carry = 0;
  for (size_t w = 0; w < words_; ++w) {
    const uint64_t active = state[w] & stars_[w];
    state[w] |= (active << 1) | carry;
    carry = active >> 63;
  }
}

bool TWildcard::Matches(std::string_view text) const {
  if (words_ == 1) return MatchesInOneWord(text);
  // The positions the text read so far can have reached; on the stack for
  // any pattern of up to 255 characters, the file names' own bound.
  std::array<uint64_t, 4> local{};
  std::vector<uint64_t> large;
  uint64_t* state = local.data();
  if (words_ > local.size()) {
    large.assign(words_, 0);
    state = large.data();
  }
  state[0] = 1;
  CloseStars(state);
  for (const char c : text) {
    const uint64_t* advance = advance_.data() + static_cast<unsigned char>(c) * words_;
    uint64_t carry = 0, any = 0;
    for (size_t w = 0; w < words_; ++w) {
      const uint64_t moved = state[w] & advance[w];
      state[w] = (moved << 1) | carry | (state[w] & stars_[w]);
      carry = moved >> 63;
      any |= state[w];
    }
    if (any == 0) return false;
    CloseStars(state);
  }
  const size_t end = positions_ - 1;
  return (state[end / 64] >> (end % 64)) & 1u;
}

// The same steps for a pattern of up to 63 characters, every mask and host
// name in practice, in one register.
bool TWildcard::MatchesInOneWord(std::string_view text) const {
  const uint64_t stars = stars_[0];
  uint64_t state = 1;
  state |= (state & stars) << 1;
  for (const char c : text) {
    state = ((state & advance_[static_cast<unsigned char>(c)]) << 1) | (state & stars);
    if (state == 0) return false;
    state |= (state & stars) << 1;
  }
  return (state >> (positions_ - 1)) & 1u;
}

}  // namespace korvane

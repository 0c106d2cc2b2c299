// Text inside the agent is Windows-1252 bytes; these convert at the edges and
// apply the code page's letter-case rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// Upper and lower case by the Windows-1252 rules: a-z, the accented letters
// (é -> É, ÿ -> Ÿ, œ -> Œ, š -> Š, ž -> Ž); ß, µ and the signs stay as they are.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// ASCII-only upper case, as used where only the letters a to z count.
std::string UpperCaseAscii(std::string_view text);
bool SameText(std::string_view a, std::string_view b);       // equal without regard to case
bool EndsText(std::string_view text, std::string_view end);  // ends so, without regard to case

// True when every byte is below 0x80: such a text reads the same in Windows-1252
// and UTF-8, so it needs no conversion at the edges.
bool IsAscii(std::string_view text);

// UTF-8 to Windows-1252; a character the code page lacks becomes "?".
std::string Utf8ToWin1252(std::string_view utf8);
std::string Win1252ToUtf8(std::string_view text);
// ISO-8859-1 to UTF-8 (every byte is its own code point).
std::string Latin1ToUtf8(std::string_view text);
// UTF-16 bytes (no byte order mark) to UTF-8; false when the bytes are not
// UTF-16 (odd length, a surrogate without its partner).
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& utf8);

// Reads the UTF-8 sequence at text[pos] into cp and moves pos past it. False,
// pos unchanged, when no well-formed sequence starts there: overlong forms,
// surrogates and values past U+10FFFF are not UTF-8.
bool NextCodePoint(std::string_view text, size_t& pos, uint32_t& cp);

}  // namespace korvane

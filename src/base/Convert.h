// Number reading and small text helpers with the agent's error messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// A signed 32-bit whole number: optional blanks, an optional sign, decimal digits
// (or "$" / "0x" and hexadecimal digits). Throws EConvertError otherwise.
int32_t StrToInt(std::string_view text);
bool TryStrToInt(std::string_view text, int32_t& out);
int32_t StrToIntDef(std::string_view text, int32_t def);
// A number with a fraction: optional blanks, an optional sign, decimal digits
// with at most one "." (the decimal separator), an optional exponent (e or E,
// an optional sign, digits). False for anything else, and for a number that a
// double cannot hold.
bool TryStrToFloat(std::string_view text, double& out);
// Decimal digits alone (no blank, sign or prefix) whose value fits 32 unsigned
// bits, as protocols write counts and ports. False otherwise, out untouched.
bool TryDigitsToUInt32(std::string_view text, uint32_t& out);

std::string Trim(std::string_view text);  // drops blanks and control characters at both ends
// The text without the blanks, tabs, CRs and LFs at both ends (the white
// space of protocol headers), as a view into it.
std::string_view TrimSpaces(std::string_view text);

// The value of a hexadecimal digit of either case, or -1 for another character.
int HexDigitValue(char c);

// The bytes in base64 (RFC 4648), on one line, padded with "=".
std::string Base64(std::string_view bytes);

}  // namespace korvane

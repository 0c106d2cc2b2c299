// Whole-number reading and small text helpers with the agent's error messages.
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

std::string Trim(std::string_view text);  // drops blanks and control characters at both ends

}  // namespace korvane

// The characters and small words of XML 1.0 that the well-formedness check
// (support/XmlWellFormed.h) tells apart: which code points a document may
// hold, which start or continue a name, and the forms of the version,
// encoding and entity names. Code points are Unicode scalar values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/XmlWellFormed.h"

namespace korvane::xml {

bool IsNameStart(uint32_t cp);
bool IsNameChar(uint32_t cp);
// The characters a document may hold at all, written or referenced.
bool IsXmlChar(uint32_t cp);
bool IsSpace(char c);
// The value of a decimal (or, with `hex`, hexadecimal) digit; -1 for any
// other character.
int DigitValue(char c, bool hex);
// "1." and at least one digit.
bool IsVersionNumber(std::string_view v);
// A letter, then letters, digits, ".", "_" and "-".
bool IsEncodingName(std::string_view e);
// lt, gt, amp, apos or quot.
bool IsPredefinedEntity(std::string_view name);

// The first byte sequence that is not UTF-8 or character XML does not allow
// (NUL, a control character other than tab, CR and LF, a surrogate, U+FFFE,
// U+FFFF); none when every one is allowed.
std::optional<XmlFault> FirstForbiddenCharacter(std::string_view text);

}  // namespace korvane::xml

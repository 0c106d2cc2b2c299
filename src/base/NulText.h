// Text that becomes a file name, a path, a name or a command may hold no NUL
// byte: the system would take only what comes before it and act on another
// file than the one named (".../out/V", NUL, "x" is ".../out/V" to it).
#pragma once

#include <string>
#include <string_view>

namespace korvane {

bool HasNul(std::string_view text);

// The message that refuses such text: "Caractère NUL refusé dans " followed by
// `where`, which names the text's place (a key of a file, an argument).
std::string NulRefused(std::string_view where);

// The text with each NUL byte written as the two characters \0, for messages
// that show it.
std::string ShowNul(std::string_view text);

}  // namespace korvane

// The system's side of plain text files and the process's working directory.
#pragma once

#include <string>
#include <string_view>

namespace korvane::platform {

// Text meant for people outside the agent (log files) is written in the
// system's code page; the agent's own text is Windows-1252.
std::string ToSystemCodePage(std::string_view win1252);
// Text the system hands over (the command line's arguments) as the agent's
// Windows-1252.
std::string FromSystemCodePage(std::string_view text);

// The process's current directory (Windows-1252), against which relative
// names are qualified.
std::string CurrentDirectory();

}  // namespace korvane::platform

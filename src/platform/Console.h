// The console a command was typed in. On Windows the agent is a windowed
// program, so that Explorer and the logon start it without a console window
// beside its own; its command modes (--once, --headless, --check-config,
// --version, --help) join the console of the program that started them, when
// there is one, so that their output appears there and Ctrl+C reaches them.
#pragma once

#include <string_view>

namespace korvane::platform {

// Joins the starting program's console and binds to it the output streams
// that the starter left unbound. Streams it redirected (to a file, a pipe)
// stay as they are. Nothing happens where there is no such console, or where
// programs always keep their starter's streams (POSIX).
void UseStartingConsole();

// Writes `bytes` to standard output exactly as they are (no line-end
// translation) and flushes them; false when they could not all be written.
[[nodiscard]] bool WriteStandardOutputBytes(std::string_view bytes);

}  // namespace korvane::platform

// The name of the station the program runs for: the computer's own name, or,
// inside a remote session, "TS_" and the name of the client the user sits at,
// so that logging can be configured per workstation even on a shared server.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

constexpr size_t kMaxStationNameLength = 19;
constexpr const char* kTerminalClientPrefix = "TS_";
// The command-line argument that turns the terminal-client rule off.
constexpr const char* kNoTerminalPrefixParam = "NEPASUTILISERPREFIXTS_";

// At most 19 characters. Every caller in the program passes true for both.
std::string StationName(bool UseTerminalClient, bool AddTSPrefix);

bool IsRemoteSession();
// One text item of the current remote session by its class number, trimmed;
// empty text outside a remote session, for a class that is not a text, or when
// the system cannot tell.
std::string QuerySessionString(uint8_t InfoClass);
// The client's name of the current remote session, cut at its first NUL.
std::string TerminalClientName();

}  // namespace korvane

// The ping check: types 50 and 51, the number of echo replies out of four
// requests to a host.
#pragma once

#include <pugixml.hpp>
#include <string>

namespace korvane {

namespace platform {
struct EchoReply;
}
struct TCheckRun;

void fCheck_Ping(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                 std::string& Result);

// What each echo request brings back: an echo reply counts in PingCount, and
// every answer (no answer included) leaves one message at level 250.
void IdIcmpClientReply(TCheckRun& run, const platform::EchoReply& reply);

}  // namespace korvane

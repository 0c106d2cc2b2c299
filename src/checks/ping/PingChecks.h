// The ping check: types 50 and 51, the number of echo replies out of four
// requests to a host.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "checks/CheckFamily.h"

namespace korvane {

namespace platform {
struct EchoReply;
}
struct TCheckRun;

// What the ping family keeps in the run: the echo replies of the test under way.
struct TPingState {
  uint16_t PingCount = 0;
};

// The ping family's state in the run.
TPingState& PingState(TCheckRun& run);

// The ping family: types 50 and 51.
TCheckFamily PingFamily();

void fCheck_Ping(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                 std::string& Result);

// What each echo request brings back: an echo reply counts in PingCount, and
// every answer (no answer included) leaves one message at level 250.
void IdIcmpClientReply(TCheckRun& run, const platform::EchoReply& reply);

}  // namespace korvane

// The mailbox check: type 30, the number of messages waiting in a POP3 mailbox.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "checks/CheckFamily.h"

namespace korvane {

struct TCheckRun;

// The mail family: type 30.
TCheckFamily MailFamily();

void fCheck_Email_Count(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                        std::string& Result);

// The time allowed for setting up the connection, in milliseconds: the test's
// PopConnectTimeOut, or 5000 when it is missing, empty, not an integer, 0 or
// negative.
int32_t PopConnectTimeOut(pugi::xml_node test);

}  // namespace korvane

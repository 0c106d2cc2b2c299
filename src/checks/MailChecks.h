// The mailbox check: type 30, the number of messages waiting in a POP3 mailbox.
#pragma once

#include <pugixml.hpp>
#include <string>

namespace korvane {

struct TCheckRun;

void fCheck_Email_Count(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                        std::string& Result);

}  // namespace korvane

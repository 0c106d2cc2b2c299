// Small pieces shared by the check routines: reading their own settings and
// writing the limits suffix of a result line.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

namespace korvane {

struct TCheckRun;

// The text of the test's first child element of that name. A missing element and
// one with empty text both raise EXMLDocError naming the element: the test then
// ends with its error line.
std::string RequiredChildText(pugi::xml_node test, const char* name);

// The names of a comma-separated pre-test list. Blanks and control characters
// around a name are skipped and also end an unquoted name; a name in double
// quotes keeps its commas and blanks, a doubled quote standing for one; a comma
// that ends the text adds an empty name.
std::vector<std::string> SplitPreTestNames(const std::string& text);

// " Limits: Y[%d] R[%d]" with the run state's limits printed as signed numbers.
std::string LimitsSuffix(const TCheckRun& run);

}  // namespace korvane

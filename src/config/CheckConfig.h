// Reading rules of the check configuration files.
#pragma once

#include <pugixml.hpp>
#include <string>

#include "support/XmlNodes.h"  // RequiredAttribute

namespace korvane {

struct TRunState;

// File names, all in the executable's directory.
constexpr const char* kSharedConfigFile = "all_clients.xml";
constexpr const char* kInitialConfigFile = "korvane_config.xml";

// The attribute's text when the element has it (even empty), else the default.
std::string AttributeOrDefault(pugi::xml_node element, const char* name, const std::string& def);

// The text of the first child element with that name; empty when there is none.
std::string ChildText(pugi::xml_node element, const char* name);

// Appends "date=name" for every child of a Holidays element to run.Holidays.
void ReadHolidays(TRunState& run, pugi::xml_node holidays);

}  // namespace korvane

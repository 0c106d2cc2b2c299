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
// What the shared file holds while it stands in for the service's copy: an
// old-dated placeholder (any server copy is newer), not a configuration.
constexpr const char* kPlaceholderText = "Fichier Bidon\r\n";

// The name of an output's status file is published as name + this suffix
// first, then renamed into place.
constexpr const char* kStatusTemporarySuffix = ".tmp";

// A status file name must stay a plain name inside the external directory, and
// must not be the temporary name of another output (name + ".tmp"), which that
// output's publishing would overwrite and rename away. A control character is
// refused like a separator: the name also goes into log lines and into the
// header of a forwarded e-mail. Raises EInOutError, the name shown escaped.
void CheckStatusFileName(const std::string& name);

// The attribute's text when the element has it (even empty), else the default.
std::string AttributeOrDefault(pugi::xml_node element, const char* name, const std::string& def);

// The text of the first child element with that name; empty when there is none.
std::string ChildText(pugi::xml_node element, const char* name);

// Appends "date=name" for every child of a Holidays element to run.Holidays.
void ReadHolidays(TRunState& run, pugi::xml_node holidays);

}  // namespace korvane

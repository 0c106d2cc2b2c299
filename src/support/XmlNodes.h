// Reading the values of configuration elements: the one reader of a required
// attribute, shared by the check configurations and the logger configuration.
#pragma once

#include <pugixml.hpp>
#include <string>

namespace korvane {

// The attribute's text; EAttributeMissing naming the attribute and its element
// when the element does not have it (an empty value is a value).
std::string RequiredAttribute(pugi::xml_node element, const char* name);

}  // namespace korvane

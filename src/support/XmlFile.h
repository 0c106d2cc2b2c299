// Loads an XML file into a pugixml document whose texts are Windows-1252 bytes,
// whatever the file declares (UTF-8, ISO-8859-1 or windows-1252).
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace korvane {

enum class XmlLoad { Loaded, Empty };

// Empty: the file holds nothing but blanks (no document). Throws EInOutError when
// the file cannot be read and EXMLDocError when it is not well-formed XML.
XmlLoad LoadXmlFile(const std::string& fileName, pugi::xml_document& doc);
XmlLoad LoadXmlText(std::string_view bytes, pugi::xml_document& doc,
                    const std::string& sourceName = std::string());

// The encoding named by an XML declaration, lower-cased; empty when none is declared.
std::string DeclaredEncoding(std::string_view bytes);

}  // namespace korvane

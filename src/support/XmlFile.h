// Loads an XML file into a pugixml document whose names and texts are
// Windows-1252 bytes, however the file spells them: UTF-8, UTF-16 with a byte
// order mark, ISO-8859-1 or windows-1252 as declared, the ANSI code page when
// undeclared and not UTF-8, or character references; a character the code page
// lacks becomes "?".
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace korvane {

enum class XmlLoad { Loaded, Empty };

// Empty: the file holds nothing but blanks (no document). Throws EInOutError when
// the file cannot be read and EXMLDocError, saying why and on which line, when it
// is not well-formed XML (see XmlWellFormed.h).
XmlLoad LoadXmlFile(const std::string& fileName, pugi::xml_document& doc);
XmlLoad LoadXmlText(std::string_view bytes, pugi::xml_document& doc,
                    const std::string& sourceName = std::string());

// The encoding named by an XML declaration, lower-cased; empty when none is declared.
std::string DeclaredEncoding(std::string_view bytes);

}  // namespace korvane

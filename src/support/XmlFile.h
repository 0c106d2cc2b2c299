// Loads an XML file into a pugixml document whose names and texts are
// Windows-1252 bytes, however the file spells them: UTF-8, UTF-16 with a byte
// order mark, ISO-8859-1 or windows-1252 as declared, the ANSI code page when
// undeclared and not UTF-8, or character references; a character the code page
// lacks becomes "?".
#pragma once

#include <cstddef>
#include <optional>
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

// A place in a document's text: line and column, both from 1, the column
// counted in characters.
struct TTextPlace {
  size_t Line = 1;
  size_t Column = 1;
};

// A document read for a reader that reports places (the configuration check):
// the tree is the one LoadXmlText gives, pugi::xml_node::offset_debug() points
// into the text kept as UTF-8 (-1 for an element whose name is not ASCII:
// look at its parent), and a document that is not well-formed comes back as its
// reason and place instead of being raised.
struct TXmlPlacedText {
  std::string Utf8;  // the text the parser read
  // Linear over a walk in document order: each call goes on from the place
  // the previous one found when it lies after it.
  TTextPlace PlaceOf(ptrdiff_t offset) const;

 private:
  mutable size_t cursor_ = 0;  // the offset of `at_`
  mutable TTextPlace at_;
};
struct TXmlRefusal {
  std::string Reason;  // French, Windows-1252
  TTextPlace At;
};
// Loaded: `doc` holds the tree unless `refusal` is set; Empty: blanks only.
// Throws EXMLDocError only for a text no encoding reads (bad UTF-16).
XmlLoad LoadXmlTextPlaced(std::string_view bytes, pugi::xml_document& doc, TXmlPlacedText& text,
                          std::optional<TXmlRefusal>& refusal);

// The encoding named by an XML declaration, lower-cased; empty when none is declared.
std::string DeclaredEncoding(std::string_view bytes);

}  // namespace korvane

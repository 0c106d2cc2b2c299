// The well-formedness rules of XML 1.0, checked strictly before a document is
// parsed: the parser itself lets through duplicate attributes, a bare "&" or
// "<", unknown entities, invalid characters and content after the root element,
// and a configuration that breaks them must be refused rather than guessed at.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct XmlFault {
  std::string reason;  // French, Windows-1252
  size_t offset;       // byte offset in the text checked
};

// The first rule the UTF-8 text breaks; none when it is a well-formed document.
// Entities are never expanded, so only the five predefined ones (lt, gt, amp,
// apos, quot) may be referenced; the document type declaration is skipped.
// Works without recursion: nesting depth costs no stack.
std::optional<XmlFault> FindXmlFault(std::string_view utf8);

}  // namespace korvane

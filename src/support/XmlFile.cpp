#include "support/XmlFile.h"

#include "platform/FileSystem.h"
#include "base/Exceptions.h"
#include "base/Win1252.h"

namespace korvane {
namespace {

// Turns every name and value of the document into Windows-1252 in place.
void ToWin1252(pugi::xml_node node) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    a.set_name(Utf8ToWin1252(a.name()).c_str());
    a.set_value(Utf8ToWin1252(a.value()).c_str());
  }
  if (*node.name()) node.set_name(Utf8ToWin1252(node.name()).c_str());
  if (*node.value()) node.set_value(Utf8ToWin1252(node.value()).c_str());
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    ToWin1252(child);
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

bool IsAllAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (bytes.substr(0, 5) != "<?xml") return std::string();
  const size_t end = bytes.find("?>");
  const std::string_view decl = bytes.substr(0, end);
  const size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return std::string();
  size_t q = decl.find_first_of("\"'", at);
  if (q == std::string_view::npos) return std::string();
  const size_t close = decl.find(decl[q], q + 1);
  if (close == std::string_view::npos) return std::string();
  return LowerCase(decl.substr(q + 1, close - q - 1));
}

XmlLoad LoadXmlText(std::string_view bytes, pugi::xml_document& doc,
                    const std::string& sourceName) {
  doc.reset();
  bool blank = true;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) > ' ') blank = false;
  if (blank) return XmlLoad::Empty;

  // Bring the text to UTF-8 for the parser, then the parsed texts to Windows-1252.
  const std::string enc = DeclaredEncoding(bytes);
  std::string utf8;
  pugi::xml_encoding parseAs = pugi::encoding_utf8;
  if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
    parseAs = pugi::encoding_auto;  // UTF-16 with a byte order mark
    utf8.assign(bytes);
  } else if (enc == "windows-1252" || enc == "cp1252") {
    utf8 = Win1252ToUtf8(bytes);
  } else if (enc == "iso-8859-1" || enc == "latin1" || enc == "iso8859-1") {
    utf8 = Latin1ToUtf8(bytes);
  } else if (enc.empty() && !IsValidUtf8(bytes)) {
    // Files saved on Windows without a declaration are in the ANSI code page:
    // read them so rather than reject them.
    utf8 = Win1252ToUtf8(bytes);
  } else {
    utf8.assign(bytes);
  }
  const pugi::xml_parse_result r =
      doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_declaration,
                      parseAs);
  if (!r || !doc.document_element()) {
    const std::string where = sourceName.empty() ? std::string() : sourceName + ": ";
    throw EXMLDocError(where + "document XML incorrect (" +
                       (r ? std::string("aucun élément racine") : std::string(r.description())) +
                       ", position " + std::to_string(r.offset) + ")");
  }
  if (!IsAllAscii(utf8) || parseAs != pugi::encoding_utf8) ToWin1252(doc);
  return XmlLoad::Loaded;
}

XmlLoad LoadXmlFile(const std::string& fileName, pugi::xml_document& doc) {
  std::string bytes;
  if (!platform::ReadFile(fileName, bytes))
    throw EInOutError("Fichier introuvable ou illisible: " + fileName);
  return LoadXmlText(bytes, doc, fileName);
}

}  // namespace korvane

#include "support/XmlFile.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "platform/FileSystem.h"
#include "support/XmlWellFormed.h"

namespace korvane {
namespace {

bool IsUtf8(std::string_view s) {
  uint32_t cp;
  for (size_t i = 0; i < s.size();)
    if (!NextCodePoint(s, i, cp)) return false;
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

[[noreturn]] void Refuse(const std::string& sourceName, const std::string& reason) {
  const std::string where = sourceName.empty() ? std::string() : sourceName + ": ";
  throw EXMLDocError(where + "document XML incorrect (" + reason + ")");
}

// The file's text as UTF-8, the one encoding the check and the parser read.
std::string ToUtf8(std::string_view bytes, const std::string& sourceName) {
  const bool le16 = StartsWith(bytes, "\xFF\xFE"), be16 = StartsWith(bytes, "\xFE\xFF");
  if (le16 || be16) {
    std::string utf8;
    if (!Utf16ToUtf8(bytes.substr(2), be16, utf8)) Refuse(sourceName, "texte UTF-16 incorrect");
    return utf8;
  }
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return std::string(bytes);  // the mark says UTF-8
  const std::string enc = DeclaredEncoding(bytes);
  if (enc == "windows-1252" || enc == "cp1252") return Win1252ToUtf8(bytes);
  if (enc == "iso-8859-1" || enc == "latin1" || enc == "iso8859-1") return Latin1ToUtf8(bytes);
  // Files saved on Windows without a declaration are in the ANSI code page:
  // read them so rather than reject them.
  if (enc.empty() && !IsUtf8(bytes)) return Win1252ToUtf8(bytes);
  return std::string(bytes);
}

bool IsBlank(std::string_view utf8) {
  if (StartsWith(utf8, "\xEF\xBB\xBF")) utf8.remove_prefix(3);
  return utf8.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

size_t LineOf(std::string_view text, size_t offset) {
  const std::string_view before = text.substr(0, offset);
  return static_cast<size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
}

void ToWin1252(pugi::xml_node node) {
  if (!IsAscii(node.name())) node.set_name(Utf8ToWin1252(node.name()).c_str());
  if (!IsAscii(node.value())) node.set_value(Utf8ToWin1252(node.value()).c_str());
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (!IsAscii(a.name())) a.set_name(Utf8ToWin1252(a.name()).c_str());
    if (!IsAscii(a.value())) a.set_value(Utf8ToWin1252(a.value()).c_str());
  }
}

// Every name and value of the document into Windows-1252, in document order.
// A loop rather than recursion: how deep the file nests costs no stack.
void TreeToWin1252(pugi::xml_node root) {
  for (pugi::xml_node node = root; node;) {
    ToWin1252(node);
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != root && !node.next_sibling()) node = node.parent();
    node = node == root ? pugi::xml_node() : node.next_sibling();
  }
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

namespace {

// Why the text is no document, and the byte offset where it breaks.
struct Breach {
  std::string reason;  // as the refusal words it, the place included
  std::string bare;    // the reason alone
  size_t offset = 0;
};

// Parses the UTF-8 text into `doc` (names and texts left in UTF-8).
std::optional<Breach> Parse(const std::string& utf8, pugi::xml_document& doc) {
  // The parser is lenient; what it would let through is refused here first.
  if (const auto fault = FindXmlFault(utf8))
    return Breach{fault->reason + ", ligne " + std::to_string(LineOf(utf8, fault->offset)),
                  fault->reason, fault->offset};
  const pugi::xml_parse_result r = doc.load_buffer(
      utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
  if (r.status == pugi::status_out_of_memory)
    return Breach{"mémoire insuffisante", "mémoire insuffisante", 0};
  if (!r || !doc.document_element()) {
    const size_t at = static_cast<size_t>(std::max<ptrdiff_t>(r.offset, 0));
    return Breach{"refusé par l'analyseur à la position " + std::to_string(r.offset),
                  "refusé par l'analyseur", at};
  }
  return std::nullopt;
}

}  // namespace

TTextPlace TXmlPlacedText::PlaceOf(ptrdiff_t offset) const {
  const size_t end = std::min(static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)), Utf8.size());
  if (end < cursor_) cursor_ = 0, at_ = TTextPlace();
  // Characters, not bytes: a UTF-8 character's continuation bytes do not count,
  // nor the byte order mark that opens a file.
  for (size_t i = cursor_; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(Utf8[i]);
    if (c == '\n')
      ++at_.Line, at_.Column = 1;
    else if ((c & 0xC0) != 0x80 && !(i == 0 && StartsWith(Utf8, "\xEF\xBB\xBF")))
      ++at_.Column;
  }
  cursor_ = end;
  return at_;
}

XmlLoad LoadXmlTextPlaced(std::string_view bytes, pugi::xml_document& doc, TXmlPlacedText& text,
                          std::optional<TXmlRefusal>& refusal) {
  doc.reset();
  refusal.reset();
  text.Utf8 = ToUtf8(bytes, std::string());
  if (IsBlank(text.Utf8)) return XmlLoad::Empty;
  if (const auto breach = Parse(text.Utf8, doc))
    refusal = TXmlRefusal{breach->bare, text.PlaceOf(static_cast<ptrdiff_t>(breach->offset))};
  else
    TreeToWin1252(doc);
  return XmlLoad::Loaded;
}

XmlLoad LoadXmlText(std::string_view bytes, pugi::xml_document& doc,
                    const std::string& sourceName) {
  doc.reset();
  const std::string utf8 = ToUtf8(bytes, sourceName);
  if (IsBlank(utf8)) return XmlLoad::Empty;
  if (const auto breach = Parse(utf8, doc)) Refuse(sourceName, breach->reason);
  TreeToWin1252(doc);
  return XmlLoad::Loaded;
}

XmlLoad LoadXmlFile(const std::string& fileName, pugi::xml_document& doc) {
  std::string bytes;
  if (!platform::ReadFile(fileName, bytes))
    throw EInOutError("Fichier introuvable ou illisible: " + fileName);
  return LoadXmlText(bytes, doc, fileName);
}

}  // namespace korvane

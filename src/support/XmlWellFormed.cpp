/*
 * Checks UTF-8 text against the XML 1.0 well-formedness rules in one forward pass and gives the
 * first broken rule as a French reason with a byte offset. FindXmlFault runs the character check
 * first. A Scanner then walks the prolog, the root element and the epilog, keeping open elements
 * in a stack instead of recursing. Every failure throws a Stop holding the fault, which ends the
 * scan at once and is caught only in FindXmlFault.
 */
#include "support/XmlWellFormed.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/Win1252.h"
#include "support/XmlCharacters.h"

namespace korvane {
namespace {

using namespace xml;

// Names in messages are document text: UTF-8 here, Windows-1252 in the agent.
std::string Shown(std::string_view utf8) {
  return Utf8ToWin1252(utf8);
}

struct Stop {
  XmlFault fault;
};

// One pass over the document with an explicit stack of open elements. Works on
// text whose characters FirstForbiddenCharacter accepted.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}
  void Document();

 private:
  void Prolog();
  void Epilog();
  void Element();
  void ContentStep();
  void StartTag();
  void EndTag();
  void AttributeValue();
  void Reference();
  void CharacterReference(size_t at);
  void CharacterData();
  void Comment();
  void ProcessingInstruction();
  void CData();
  void XmlDeclaration();
  bool DeclarationBody();
  void Doctype();
  bool DoctypeBody();
  bool ExternalId();
  bool InternalSubset();
  bool MarkupDeclaration();
  std::string_view Name();
  std::optional<std::string_view> Quoted();
  std::optional<std::string_view> EqualsQuoted();
  void CheckUnique(std::vector<std::string_view> names, size_t at);

  bool AtEnd() const { return i_ >= s_.size(); }
  char At(size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
  bool Starts(std::string_view what) const { return s_.substr(i_, what.size()) == what; }
  bool Keyword(std::string_view word);
  bool SkipSpace();
  uint32_t CodePointAt(size_t i, size_t* length = nullptr) const;
  // Fail reports at the current position, FailAt at a saved one, usually where the construct
  // began, so the message points at the tag or reference itself.
  [[noreturn]] void Fail(std::string reason) const { throw Stop{{std::move(reason), i_}}; }
  [[noreturn]] static void FailAt(size_t at, std::string reason) {
    throw Stop{{std::move(reason), at}};
  }

  std::string_view s_;
  size_t i_ = 0;
  std::vector<std::string_view> open_;  // names of the elements not yet closed
};

void Scanner::Document() {
  if (Starts("\xEF\xBB\xBF")) i_ += 3;  // the UTF-8 byte order mark
  // Only "<?xml" followed by whitespace is a declaration; a target such as xml-stylesheet falls to
  // the prolog's ProcessingInstruction, which refuses a target that is xml itself.
  if (Starts("<?xml") && IsSpace(At(i_ + 5))) XmlDeclaration();
  Prolog();
  if (AtEnd()) Fail("aucun élément racine");
  // The root must start with '<' and a name character; whatever else Prolog stopped at, such as
  // text or a second DOCTYPE, is refused here.
  if (At(i_) != '<' || !IsNameStart(CodePointAt(i_ + 1)))
    Fail("contenu interdit avant l'élément racine");
  Element();
  Epilog();
}

void Scanner::Prolog() {
  bool doctype = false;
  for (;;) {
    SkipSpace();
    if (Starts("<!--")) {
      Comment();
    } else if (Starts("<?")) {
      ProcessingInstruction();
    } else if (!doctype && Starts("<!DOCTYPE")) {
      Doctype();
      doctype = true;
    } else {
      return;
    }
  }
}

void Scanner::Epilog() {
  for (;;) {
    SkipSpace();
    if (AtEnd()) return;
    if (Starts("<!--")) {
      Comment();
    } else if (Starts("<?")) {
      ProcessingInstruction();
    } else {
      Fail("contenu après l'élément racine");
    }
  }
}

// StartTag pushes the root unless it is self-closing, and ContentStep then runs until the root
// closes. Nesting depth grows open_, not the call stack, and <r/> runs no step at all.
void Scanner::Element() {
  StartTag();
  while (!open_.empty()) ContentStep();
}

void Scanner::ContentStep() {
  if (AtEnd()) Fail("élément non fermé: " + Shown(open_.back()));
  if (At(i_) == '&') return Reference();
  if (At(i_) != '<') return CharacterData();
  // Each longer opening is tested before StartTag, the fallback that also reports a '<' followed
  // by no name.
  if (Starts("</")) return EndTag();
  if (Starts("<!--")) return Comment();
  if (Starts("<![CDATA[")) return CData();
  if (Starts("<?")) return ProcessingInstruction();
  StartTag();
}

void Scanner::StartTag() {
  const size_t at = i_++;
  if (!IsNameStart(CodePointAt(i_))) FailAt(at, "caractère < isolé ou nom de balise incorrect");
  const std::string_view name = Name();
  std::vector<std::string_view> attributes;
  for (;;) {
    const bool spaced = SkipSpace();
    if (AtEnd()) FailAt(at, "balise non terminée: " + Shown(name));
    if (Keyword("/>")) break;
    if (Keyword(">")) {
      open_.push_back(name);
      break;
    }
    // Whitespace must separate attributes: in <a x="1"y="2"> SkipSpace finds none before y and the
    // scan stops here.
    if (!spaced) Fail("espace attendu avant l'attribut");
    attributes.push_back(Name());
    SkipSpace();
    if (!Keyword("=")) Fail("signe = attendu après l'attribut " + Shown(attributes.back()));
    SkipSpace();
    AttributeValue();
  }
  // Uniqueness is judged once the tag has closed, over all its names, and reported at the tag's
  // '<'.
  CheckUnique(std::move(attributes), at);
}

// Sorting keeps an element with very many attributes from costing their square.
void Scanner::CheckUnique(std::vector<std::string_view> names, size_t at) {
  std::sort(names.begin(), names.end());
  const auto twice = std::adjacent_find(names.begin(), names.end());
  if (twice != names.end()) FailAt(at, "attribut en double: " + Shown(*twice));
}

void Scanner::EndTag() {
  const size_t at = i_;
  // Skips "</"; ContentStep calls this only while open_ holds an element, so open_.back() exists.
  i_ += 2;
  const std::string_view name = Name();
  SkipSpace();
  if (!Keyword(">")) Fail("balise de fin non terminée: " + Shown(name));
  if (name != open_.back())
    FailAt(at, "balise de fin " + Shown(name) + " au lieu de " + Shown(open_.back()));
  open_.pop_back();
}

void Scanner::AttributeValue() {
  const char quote = At(i_);
  if (quote != '"' && quote != '\'') Fail("valeur d'attribut sans guillemets");
  ++i_;
  for (;;) {
    if (AtEnd()) Fail("valeur d'attribut non terminée");
    // Moving one byte at a time is enough: every byte of a multi-byte UTF-8 character is 0x80 or
    // above, so none is taken for a quote, '<' or '&'.
    const char c = s_[i_];
    if (c == quote) break;
    if (c == '<') Fail("caractère < dans une valeur d'attribut");
    if (c == '&')
      Reference();
    else
      ++i_;
  }
  ++i_;
}

// Entities are not expanded: a name other than the five predefined ones has no
// replacement text here, even when a document type declaration defines it.
void Scanner::Reference() {
  const size_t at = i_++;
  if (At(i_) == '#') return CharacterReference(at);
  if (!IsNameStart(CodePointAt(i_))) FailAt(at, "caractère & isolé");
  const std::string_view name = Name();
  if (!Keyword(";")) FailAt(at, "caractère & isolé ou référence sans point-virgule");
  if (!IsPredefinedEntity(name)) FailAt(at, "entité non définie: &" + Shown(name) + ";");
}

void Scanner::CharacterReference(size_t at) {
  ++i_;
  const bool hex = Keyword("x");
  uint32_t value = 0;
  size_t digits = 0;
  for (int d; (d = DigitValue(At(i_), hex)) >= 0; ++i_, ++digits)
    value = std::min<uint32_t>(value * (hex ? 16 : 10) + d, 0x110000);  // past any character
  const bool closed = Keyword(";");
  // The three conditions are judged after the digits: &#; has none, and &#65 lacks ';'. The quoted
  // text is all ASCII, so it is not converted.
  if (digits == 0 || !closed || !IsXmlChar(value))
    FailAt(at, "référence de caractère incorrecte: " + std::string(s_.substr(at, i_ - at)));
}

void Scanner::CharacterData() {
  while (!AtEnd() && At(i_) != '<' && At(i_) != '&') {
    if (Starts("]]>")) Fail("suite ]]> interdite dans le texte");
    ++i_;
  }
}

void Scanner::Comment() {
  const size_t at = i_;
  // The first "--" after the opening must close the comment: in <!-- a -- b --> it is the one
  // after a, which is not followed by '>', so the comment is refused.
  const size_t dashes = s_.find("--", i_ + 4);
  if (dashes == std::string_view::npos) FailAt(at, "commentaire non terminé");
  if (At(dashes + 2) != '>') FailAt(dashes, "suite -- interdite dans un commentaire");
  i_ = dashes + 3;
}

void Scanner::ProcessingInstruction() {
  const size_t at = i_;
  i_ += 2;
  if (!IsNameStart(CodePointAt(i_))) Fail("instruction de traitement sans nom");
  if (SameText(Name(), "xml")) FailAt(at, "déclaration XML ailleurs qu'au début du document");
  // An instruction with no data ends right after its target, as in <?pi?>; otherwise whitespace
  // must follow the target, and the data up to "?>" is skipped unchecked.
  if (Keyword("?>")) return;
  if (!SkipSpace()) Fail("espace attendu après le nom de l'instruction de traitement");
  const size_t end = s_.find("?>", i_);
  if (end == std::string_view::npos) FailAt(at, "instruction de traitement non terminée");
  i_ = end + 2;
}

void Scanner::CData() {
  // Content up to the first "]]>" after the opening is taken unchecked.
  const size_t end = s_.find("]]>", i_ + 9);
  if (end == std::string_view::npos) Fail("section CDATA non terminée");
  i_ = end + 3;
}

void Scanner::XmlDeclaration() {
  const size_t at = i_;
  i_ += 5;
  // DeclarationBody returns false rather than failing, so every defect gives one reason at the
  // declaration's start.
  if (!DeclarationBody()) FailAt(at, "déclaration XML incorrecte");
}

// version, then optionally encoding and standalone, in this order.
bool Scanner::DeclarationBody() {
  SkipSpace();
  if (!Keyword("version")) return false;
  const auto version = EqualsQuoted();
  if (!version || !IsVersionNumber(*version)) return false;
  // Each optional part needs whitespace before it: after version="1.0"encoding="x" spaced is
  // false, encoding is not read, and the missing "?>" refuses the declaration.
  bool spaced = SkipSpace();
  if (spaced && Keyword("encoding")) {
    const auto encoding = EqualsQuoted();
    if (!encoding || !IsEncodingName(*encoding)) return false;
    spaced = SkipSpace();
  }
  if (spaced && Keyword("standalone")) {
    const auto standalone = EqualsQuoted();
    if (!standalone || (*standalone != "yes" && *standalone != "no")) return false;
    SkipSpace();
  }
  return Keyword("?>");
}

void Scanner::Doctype() {
  const size_t at = i_;
  i_ += 9;
  if (!DoctypeBody()) FailAt(at, "déclaration DOCTYPE incorrecte");
}

// The declarations themselves are skipped, not checked: nothing of them is used.
bool Scanner::DoctypeBody() {
  if (!SkipSpace()) return false;
  Name();
  if (SkipSpace() && !ExternalId()) return false;
  if (At(i_) == '[' && !InternalSubset()) return false;
  SkipSpace();
  return Keyword(">");
}

bool Scanner::ExternalId() {
  const bool publicId = Keyword("PUBLIC");
  if (!publicId && !Keyword("SYSTEM")) return true;  // none
  if (!SkipSpace() || !Quoted()) return false;
  if (publicId && (!SkipSpace() || !Quoted())) return false;
  SkipSpace();
  return true;
}

bool Scanner::InternalSubset() {
  ++i_;
  for (;;) {
    SkipSpace();
    if (Keyword("]")) return true;
    if (Starts("<!--")) {
      Comment();
    } else if (Starts("<?")) {
      ProcessingInstruction();
    } else if (Keyword("%")) {
      Name();
      if (!Keyword(";")) return false;
    } else if (!Starts("<!") || !MarkupDeclaration()) {
      return false;
    }
  }
}

bool Scanner::MarkupDeclaration() {
  // Runs from after "<!" to the first '>' outside a literal: in <!ENTITY e "a>b"> Quoted jumps
  // over "a>b". A '<' outside literals, or the end of text, refuses the declaration.
  for (i_ += 2; !AtEnd();) {
    const char c = s_[i_];
    if (c == '"' || c == '\'') {
      if (!Quoted()) return false;
      continue;
    }
    ++i_;
    if (c == '>') return true;
    if (c == '<') return false;
  }
  return false;
}

std::string_view Scanner::Name() {
  const size_t start = i_;
  size_t length = 0;
  if (!IsNameStart(CodePointAt(i_, &length))) Fail("nom incorrect ou absent");
  do i_ += length;
  while (IsNameChar(CodePointAt(i_, &length)));
  return s_.substr(start, i_ - start);
}

std::optional<std::string_view> Scanner::Quoted() {
  const char quote = At(i_);
  if (quote != '"' && quote != '\'') return std::nullopt;
  const size_t end = s_.find(quote, i_ + 1);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view value = s_.substr(i_ + 1, end - i_ - 1);
  i_ = end + 1;
  return value;
}

std::optional<std::string_view> Scanner::EqualsQuoted() {
  SkipSpace();
  if (!Keyword("=")) return std::nullopt;
  SkipSpace();
  return Quoted();
}

bool Scanner::Keyword(std::string_view word) {
  if (!Starts(word)) return false;
  i_ += word.size();
  return true;
}

bool Scanner::SkipSpace() {
  const size_t start = i_;
  while (IsSpace(At(i_))) ++i_;
  return i_ != start;
}

// 0 at the end of the text, which no name character is.
uint32_t Scanner::CodePointAt(size_t i, size_t* length) const {
  uint32_t cp = 0;
  size_t next = i;
  if (i < s_.size() && !NextCodePoint(s_, next, cp)) cp = 0;
  if (length) *length = next - i;
  return cp;
}

}  // namespace

std::optional<XmlFault> FindXmlFault(std::string_view utf8) {
  try {
    if (std::optional<XmlFault> fault = FirstForbiddenCharacter(utf8)) return fault;
    Scanner(utf8).Document();
    return std::nullopt;
  } catch (const Stop& stop) {
    return stop.fault;
  }
}

}  // namespace korvane

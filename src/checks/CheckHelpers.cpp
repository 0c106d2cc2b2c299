/*
 * Splits pre-test name lists and reads a test's settings the way the check routines do, so a
 * configuration can be tried without running it. ReadElement dispatches on the rule's kind to
 * RequiredChildText or StrToInt and lets their exceptions escape. LimitsSuffix formats the run's
 * limits for a result line.
 */
#include "checks/CheckHelpers.h"

#include <cstdint>
#include <cstdio>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "checks/CheckFamily.h"
#include "checks/CheckRun.h"

namespace korvane {

namespace {

bool IsBlank(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Byte 0 is not blank: SplitPreTestNames stops at it instead.
  return u >= 1 && u <= ' ';
}

// A quoted name from the opening quote at pos; pos ends after the closing quote
// (or at the end of an unterminated one).
std::string QuotedName(const std::string& text, size_t& pos) {
  std::string name;
  // Skips the opening quote. A doubled quote inside adds one quote and reading goes on; a single
  // quote ends the name.
  ++pos;
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c != '"') {
      name += c;
    } else if (pos < text.size() && text[pos] == '"') {
      name += '"';
      ++pos;
    } else {
      break;
    }
  }
  return name;
}

std::string PlainName(const std::string& text, size_t& pos) {
  const size_t start = pos;
  // Stops at any byte up to ' ' (blanks, control characters, NUL) or at a comma. At a comma the
  // name is empty, so ",a" gives "" and then "a".
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) > ' ' && text[pos] != ',')
    ++pos;
  return text.substr(start, pos - start);
}

}  // namespace

std::vector<std::string> SplitPreTestNames(const std::string& text) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  // Example: a, "b,c" , gives "a", "b,c" and "", because the final comma is the text's last byte.
  while (pos < text.size() && text[pos] != '\0') {
    names.push_back(text[pos] == '"' ? QuotedName(text, pos) : PlainName(text, pos));
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == ',') {
      // Only a comma that is the very last byte adds the empty name; "a, " gives just "a", because
      // a blank follows the comma.
      if (pos + 1 == text.size()) names.emplace_back();
      do {
        ++pos;
      } while (pos < text.size() && IsBlank(text[pos]));
    }
  }
  return names;
}

std::string RequiredChildText(pugi::xml_node test, const char* name) {
  const std::string text = test.child(name).text().get();
  if (text.empty())
    throw EXMLDocError("Elément " + std::string(name) + " absent ou vide dans le test " +
                       test.attribute("Description").value());
  return text;
}

void ReadElement(pugi::xml_node test, const TElementRule& rule) {
  using TKind = TElementRule::TKind;
  const pugi::xml_node element = test.child(rule.Element);
  const std::string text = element.text().get();
  switch (rule.Kind) {
    case TKind::Required:
      // Goes through RequiredChildText so that the error names both the element and the test's
      // Description.
      static_cast<void>(RequiredChildText(test, rule.Element));
      break;
    case TKind::Integer:
      static_cast<void>(StrToInt(text));
      break;
    case TKind::OptionalInteger:
      if (!text.empty()) static_cast<void>(StrToInt(text));
      break;
    case TKind::IntegerAttribute:
      // An absent attribute passes; only a present one must read as an integer.
      if (const pugi::xml_attribute a = element.attribute(rule.Attribute))
        static_cast<void>(StrToInt(a.value()));
      break;
  }
}

std::string LimitsSuffix(const TCheckRun& run) {
  // " Limits: Y[] R[]" plus two signed 32-bit numbers is at most 38 characters, well within the
  // buffer.
  char buf[64];
  std::snprintf(buf, sizeof buf, " Limits: Y[%d] R[%d]", static_cast<int32_t>(run.LimitYellow),
                static_cast<int32_t>(run.LimitRed));
  return buf;
}

}  // namespace korvane

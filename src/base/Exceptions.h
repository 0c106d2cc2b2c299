// Errors of the agent: a French message and a kind, named as the error lines
// show it ("EConvertError", "EInOutError", ...).
#pragma once

#include <stdexcept>
#include <string>

namespace korvane {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  virtual const char* ClassName() const { return "Exception"; }
  std::string Message() const { return what(); }
};

#define KORVANE_EXCEPTION(Name, Base)                        \
  class Name : public Base {                                 \
   public:                                                   \
    using Base::Base;                                        \
    const char* ClassName() const override { return #Name; } \
  }

KORVANE_EXCEPTION(EConvertError, Exception);      // a text that does not read as a value
KORVANE_EXCEPTION(EInOutError, Exception);        // a file that cannot be read or written
KORVANE_EXCEPTION(EDivByZero, Exception);         // a whole-number division by zero
KORVANE_EXCEPTION(EXMLDocError, Exception);       // a document that is not well-formed XML
KORVANE_EXCEPTION(EAttributeMissing, Exception);  // a required attribute that is absent

#undef KORVANE_EXCEPTION

// The kind of any error as an error line names it.
inline std::string ErrorKind(const std::exception& e) {
  if (auto* k = dynamic_cast<const Exception*>(&e)) return k->ClassName();
  return "Exception";
}

}  // namespace korvane

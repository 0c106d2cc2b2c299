// Small helpers used across the program: choosing between two values, and the
// name=value arguments of the command line.
#pragma once

#include <string>
#include <vector>

namespace korvane {

// The program's command-line arguments (without the program name), as given to
// main; set once at start-up, read by GetParamValue and HasParam.
void SetCommandLine(std::vector<std::string> args);
const std::vector<std::string>& CommandLine();

// Looks for the argument written Name=value (name without regard to case; a bare
// argument counts as Name=). When found, Value takes the text after the first
// "=" and the result is true; otherwise Value is left as it was. Only the first
// 255 arguments are examined.
bool GetParamValue(const std::string& Name, std::string& Value);
// The same, giving the value or empty text.
std::string GetParamValue(const std::string& Name);
bool HasParam(const std::string& Name);

std::string SelectStr(bool Condition, const std::string& IfTrue, const std::string& IfFalse);

// A copy of IfTrue or of IfFalse, for values of any copyable type.
template <typename T>
T SelectVariant(bool Condition, const T& IfTrue, const T& IfFalse) {
  return Condition ? IfTrue : IfFalse;
}

}  // namespace korvane

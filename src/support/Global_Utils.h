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

// The value of the argument written Name=value (name without regard to case),
// or empty text.
std::string GetParamValue(const std::string& Name);
bool HasParam(const std::string& Name);

std::string SelectStr(bool Condition, const std::string& IfTrue, const std::string& IfFalse);

}  // namespace korvane

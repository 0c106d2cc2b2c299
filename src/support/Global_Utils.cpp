#include "support/Global_Utils.h"

#include <algorithm>

#include "base/Win1252.h"

namespace korvane {

namespace {

// The argument count was an 8-bit number where this rule comes from; further
// arguments are ignored rather than wrapped around.
constexpr size_t kMaxExaminedArgs = 255;

// Never freed: file name templates are still expanded by loggers at exit.
std::vector<std::string>& Args() {
  static auto* args = new std::vector<std::string>;
  return *args;
}

}  // namespace

void SetCommandLine(std::vector<std::string> args) {
  Args() = std::move(args);
}

const std::vector<std::string>& CommandLine() {
  return Args();
}

bool GetParamValue(const std::string& Name, std::string& Value) {
  const auto& args = Args();
  const size_t count = std::min(args.size(), kMaxExaminedArgs);
  for (size_t i = 0; i < count; ++i) {
    const std::string& arg = args[i];
    const size_t eq = arg.find('=');
    const std::string name = eq == std::string::npos ? arg : arg.substr(0, eq);
    if (!SameText(name, Name)) continue;
    Value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
    return true;
  }
  return false;
}

std::string GetParamValue(const std::string& Name) {
  std::string value;
  GetParamValue(Name, value);
  return value;
}

bool HasParam(const std::string& Name) {
  std::string ignored;
  return GetParamValue(Name, ignored);
}

std::string SelectStr(bool Condition, const std::string& IfTrue, const std::string& IfFalse) {
  return Condition ? IfTrue : IfFalse;
}

}  // namespace korvane

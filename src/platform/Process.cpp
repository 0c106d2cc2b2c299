// The quoting of a command line, the inverse of SplitCommandLine: the one rule
// set by which Windows programs split their command lines, written once so
// that it is tested on every system.
#include "platform/Process.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::platform {
namespace {

// True when the argument reads back as it is without quotes.
bool Plain(const std::string& arg) {
  return !arg.empty() && arg.find_first_of(" \t\"") == std::string::npos;
}

void AppendQuoted(std::string& line, const std::string& arg) {
  line += '"';
  size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a double quote, each backslash is doubled and one more makes
    // the quote a literal one; before anything else they are plain.
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote must stay a closing one.
  line.append(2 * backslashes, '\\');
  line += '"';
}

}  // namespace

std::optional<std::string> QuoteCommandLine(const std::vector<std::string>& args) {
  if (args.empty() || args[0].find('"') != std::string::npos) return std::nullopt;
  std::string line = "\"" + args[0] + "\"";
  for (size_t i = 1; i < args.size(); ++i) {
    line += ' ';
    if (Plain(args[i]))
      line += args[i];
    else
      AppendQuoted(line, args[i]);
  }
  return line;
}

}  // namespace korvane::platform

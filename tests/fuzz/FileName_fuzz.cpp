// Fuzz target of the file name rules of the loggers: the expansion of a file
// name template (its "?...?" placeholders, dates formatted with a pattern of
// the template's) and the two flavours of the resolution of a configured name
// against a base directory. A template expands or is refused (an Exception);
// the expansion is the same on a second call, a template without "?" expands
// to itself, and the moment the expansion changes is not before the moment of
// the expansion. A resolved name is absolute ("/", or a drive or network name
// for Windows), resolves to itself again (unless blanks end it), and for Windows reads "/" as "\".
// Anything else (another exception, a memory error, undefined behaviour, a
// long run, a large allocation) is a finding. Built and run by
// tests/fuzz/run.sh.
//
// An input is four bytes choosing the moment, then the template, the file
// name, the base directory and the current directory, one a line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Convert.h"
#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "support/Global_File.h"
#include "support/Global_Utils.h"
#include "support/PathFlavour.h"

namespace {

using Resolve = std::string (*)(const std::string&, const std::string&, const std::string&);

std::optional<std::string> Absolute(Resolve resolve, const std::string& name,
                                    const std::string& base, const std::string& current) {
  try {
    return resolve(name, base, current);
  } catch (const korvane::Exception&) {
    return std::nullopt;
  }
}

void CheckResolve(bool windows, const std::string& name, const std::string& base,
                  const std::string& current) {
  const Resolve resolve =
      windows ? korvane::GetAbsoluteFileNameWindows : korvane::GetAbsoluteFileNamePosix;
  const std::optional<std::string> absolute = Absolute(resolve, name, base, current);
  if (absolute != Absolute(resolve, name, base, current)) std::abort();
  if (windows) {
    std::string backslashed = name;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    if (absolute != Absolute(resolve, backslashed, base, current)) std::abort();
  }
  if (!absolute) return;
  const bool rooted =
      windows ? absolute->starts_with("\\\\") ||
                    (absolute->size() >= 3 && (*absolute)[1] == ':' && (*absolute)[2] == '\\')
              : absolute->starts_with("/");
  if (!rooted) std::abort();
  // The name is trimmed, the base directory is not: a name resolved against a
  // base with blanks or control characters at its ends may not survive that.
  if (korvane::Trim(*absolute) == *absolute &&
      Absolute(resolve, *absolute, base, current) != absolute)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Values a template can name; one holds "?", which is text, not a placeholder.
  korvane::SetCommandLine({"site=Lyon", "poste=PC?042", "vide"});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // From 1982 to 2119, to the millisecond.
  const uint32_t chosen = data[0] | data[1] << 8 | data[2] << 16 | uint32_t{data[3]} << 24;
  const korvane::TDateTime now(30000.0 + (chosen % 4000000000u) / 80000.0);
  std::vector<std::string> lines;
  const std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  for (size_t pos = 0; lines.size() < 4; pos = rest.find('\n', pos) + 1) {
    lines.emplace_back(rest.substr(pos, rest.find('\n', pos) - pos));
    if (rest.find('\n', pos) == std::string_view::npos) break;
  }
  lines.resize(4);
  const std::string& mask = lines[0];

  std::optional<std::string> expanded, again;
  korvane::TDateTime next, nextAgain;
  try {
    expanded = korvane::GlobalFile().ExpandFileMaskAt(mask, now, next);
    again = korvane::GlobalFile().ExpandFileMaskAt(mask, now, nextAgain);
  } catch (const korvane::Exception&) {
  }
  if (expanded) {
    if (expanded != again || next.Value != nextAgain.Value) std::abort();
    if (mask.find('?') == std::string::npos && *expanded != mask) std::abort();
    if (next.Value < now.Value) std::abort();
  }

  CheckResolve(false, lines[1], lines[2], lines[3]);
  CheckResolve(true, lines[1], lines[2], lines[3]);
  return 0;
}

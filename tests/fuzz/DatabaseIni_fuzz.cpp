// Fuzz target of the database settings files (the DatabaseINI of the database
// checks): the input is the file's text, read as a connection reads it (its
// first DatabaseName line names the database; its other lines, blanks and "#"
// comments aside, follow the default parameters), and its parameter block
// built under each of the three authentication policies. A block is built or
// refused with an EFirebirdError; a block built is a version byte and items
// of a code, a length and that many bytes, one per parameter line and the
// client configuration last, and is the same when built again. Anything else
// (another exception, a memory error, undefined behaviour, a long run, a large
// allocation) is a finding. Built and run by tests/fuzz/run.sh.
#include <ibase.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Convert.h"
#include "base/NulText.h"
#include "base/StringList.h"
#include "base/Win1252.h"
#include "checks/database/FirebirdClient.h"
#include "checks/database/Global_FIB.h"

namespace {

std::optional<std::string> Build(const std::vector<std::string>& lines,
                                 korvane::TAuthPolicy policy) {
  try {
    return korvane::BuildDpb(lines, policy);
  } catch (const korvane::EFirebirdError&) {
    return std::nullopt;
  }
}

// The items of a block, or abort when it is not one.
void CheckBlock(const std::string& dpb, size_t parameters) {
  if (dpb.empty() || dpb[0] != static_cast<char>(isc_dpb_version1)) std::abort();
  size_t items = 0;
  unsigned char last = 0;
  for (size_t at = 1; at < dpb.size(); ++items) {
    if (at + 2 > dpb.size()) std::abort();
    last = static_cast<unsigned char>(dpb[at]);
    at += 2 + static_cast<unsigned char>(dpb[at + 1]);
    if (at > dpb.size()) std::abort();
  }
  if (items != parameters + 1 || last != isc_dpb_config) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size > korvane::kDatabaseIniMaxBytes || korvane::HasNul(text)) return 0;  // refused
  const std::vector<std::string> lines = korvane::TStringList::FromLines(text).Items();
  const std::string name = korvane::DatabaseNameOf(lines);
  if (name != korvane::DatabaseNameOf(lines)) std::abort();

  korvane::TStringList params = korvane::TGlobalFIB::DefaultParams("secret", "korvane");
  size_t parameters = params.Items().size();
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string line = korvane::Trim(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    params.Add(line);
    // Every line but the client configuration's gives an item of its own.
    const std::string lineName = line.find('=') == std::string::npos
                                     ? line
                                     : std::string(korvane::TStringList::NameOf(line));
    if (!korvane::SameText(lineName, "config") && !korvane::SameText(lineName, "isc_dpb_config"))
      ++parameters;
  }
  for (const korvane::TAuthPolicy policy :
       {korvane::TAuthPolicy::FromParams, korvane::TAuthPolicy::Modern,
        korvane::TAuthPolicy::ModernOrLegacy}) {
    const std::optional<std::string> dpb = Build(params.Items(), policy);
    if (dpb != Build(params.Items(), policy)) std::abort();
    if (dpb) CheckBlock(*dpb, parameters);
  }
  return 0;
}

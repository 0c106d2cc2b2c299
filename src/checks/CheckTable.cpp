/*
 * Builds the type-to-entry table from the check families and hands each family its settings. A
 * type declared by two families raises logic_error while the table is built, so the first
 * FindCheck call fails with it.
 */
#include "checks/CheckTable.h"

#include <map>
#include <stdexcept>

#include "checks/database/DatabaseChecks.h"
#include "checks/files/FileChecks.h"
#include "checks/mail/MailChecks.h"
#include "checks/ping/PingChecks.h"

namespace korvane {
namespace {

// The check families, one line each.
const std::vector<TCheckFamily>& Families() {
  // Made on the first call and shared by BuildTable and ReadCheckSettings; the order of the lines
  // is the order in which settings are read.
  static const std::vector<TCheckFamily> families = {
      FileFamily(),
      MailFamily(),
      DatabaseFamily(),
      PingFamily(),
  };
  return families;
}

// Types without an entry give the unsupported-type line.
std::map<int32_t, CheckEntry> BuildTable() {
  std::map<int32_t, CheckEntry> table;
  for (const TCheckFamily& family : Families())
    for (const auto& [type, entry] : family.Types)
      if (!table.emplace(type, entry).second)
        throw std::logic_error("type de test " + std::to_string(type) + " déclaré deux fois");
  return table;
}

}  // namespace

const CheckEntry* FindCheck(int32_t type) {
  // Built on the first call. If BuildTable throws, the static stays unmade and the next call tries
  // again.
  static const std::map<int32_t, CheckEntry> table = BuildTable();
  const auto it = table.find(type);
  return it == table.end() ? nullptr : &it->second;
}

void ReadCheckSettings(TCheckRun& run, const TIniFile& ini) {
  // A family without settings leaves ReadSettings empty and is skipped.
  for (const TCheckFamily& family : Families())
    if (family.ReadSettings) family.ReadSettings(run, ini);
}

}  // namespace korvane

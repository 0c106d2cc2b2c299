#include "checks/CheckTable.h"

#include <map>

#include "checks/FileChecks.h"
#include "checks/MailChecks.h"
#include "checks/PingChecks.h"

namespace korvane {
namespace {

// Types without an entry (database checks until their family is built) give
// the unsupported-type line.
const std::map<int32_t, CheckEntry>& Table() {
  static const std::map<int32_t, CheckEntry> table = {
      {10, {"TOTAL FILE(S)", fCheck_Nb_Files_Folder}},
      {15, {"FILE DATE TIME DELAY", fCheck_File_Date_Time}},
      {20, {"FILE(S) SIZE", fCheck_File_Size}},
      {30, {"TOTAL EMAIL COUNT", fCheck_Email_Count}},
      {50, {"Command PING", fCheck_Ping}},
      {51, {"Command PING", fCheck_Ping}},
  };
  return table;
}

}  // namespace

const CheckEntry* FindCheck(int32_t type) {
  const auto& table = Table();
  const auto it = table.find(type);
  return it == table.end() ? nullptr : &it->second;
}

}  // namespace korvane

#include "checks/CheckTable.h"

#include <map>

#include "checks/database/DatabaseChecks.h"
#include "checks/files/FileChecks.h"
#include "checks/mail/MailChecks.h"
#include "checks/ping/PingChecks.h"

namespace korvane {
namespace {

// Types 48 and 49 share one routine; Last tells which number they report.
void StatisticsLast(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                    std::string& Result) {
  fCheck_Statistics_FIB_Transaction(run, test, TestLabel, Result, true);
}
void StatisticsOldest(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                      std::string& Result) {
  fCheck_Statistics_FIB_Transaction(run, test, TestLabel, Result, false);
}

// Types without an entry give the unsupported-type line.
const std::map<int32_t, CheckEntry>& Table() {
  static const std::map<int32_t, CheckEntry> table = {
      {10, {"TOTAL FILE(S)", fCheck_Nb_Files_Folder}},
      {15, {"FILE DATE TIME DELAY", fCheck_File_Date_Time}},
      {20, {"FILE(S) SIZE", fCheck_File_Size}},
      {30, {"TOTAL EMAIL COUNT", fCheck_Email_Count}},
      {40, {"Command SQL", fCheck_SQL_Command}},
      {41, {"Command SQL_Get", fCheck_SQL_Get}},
      {47, {"FB GSTAT Info", fCheck_InfoBD_FIB}},
      {48, {"Command FB Stats", StatisticsLast}},
      {49, {"Command FB Stats", StatisticsOldest}},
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

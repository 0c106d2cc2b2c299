// The database checks: type 40 (an integer a query returns, graded), type 41
// (a query's whole result table), types 48 and 49 (transaction numbers of a
// database, graded), and the server's root directory that type 47 runs the
// header tool from.
#pragma once

#include <pugixml.hpp>
#include <string>

namespace korvane {

struct TCheckRun;
struct TDatabaseSettings;

void fCheck_SQL_Command(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                        std::string& Result);
void fCheck_SQL_Get(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                    std::string& Result);
// Type 47: the header page report of the server's header tool, not graded.
void fCheck_InfoBD_FIB(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                       std::string& Result);
void fCheck_Statistics_FIB_Transaction(TCheckRun& run, pugi::xml_node test,
                                       const std::string& TestLabel, std::string& Result,
                                       bool Last);

// The installation directory of the Firebird server holding the database,
// from its services manager, logged in as SYSDBA with DatabaseAdminPassword,
// then once more with DatabaseAdminFallbackPassword; the second failure
// passes on.
std::string GetServerRootDirectory(const std::string& databaseName,
                                   const TDatabaseSettings& settings);

}  // namespace korvane

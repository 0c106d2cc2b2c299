// The database checks: type 40 (an integer a query returns, graded), type 41
// (a query's whole result table), types 48 and 49 (transaction numbers of a
// database, graded), and the server's root directory that type 47 runs the
// header tool from.
#pragma once

#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "checks/CheckFamily.h"

namespace korvane {

struct TCheckRun;
struct TDatabaseSettings;

// The database family: types 40, 41, 47, 48 and 49, and the [Database]
// settings of the station.
TCheckFamily DatabaseFamily();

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

// The server's root directory as a local, absolute directory name in the
// form of the path flavour given (`windows`: a drive letter, a colon and a
// backslash; else a "/" first), without a final separator and with each run
// of separators made one ("/" is one on Windows, "\" on POSIX, as the file
// system takes them). Nothing when the answer is not such a name: a relative
// one, a network share (\\server\share), a device or extended form (\\.\,
// \\?\), or one holding a control character or, on Windows, a character no
// file name holds. Whether the directory exists is not looked at here.
std::optional<std::string> LocalRootDirectory(const std::string& answer, bool windows);

// The header tool's file names to try, in order, for a server whose checked
// root directory is `root`: on Windows the tool under the root
// (ROOT\bin\gstat.exe); elsewhere the same tool under the root as such an
// installation names it (ROOT/bin/gstat), then the name system packages give
// it (fbstat) in each of `systemFolders`.
std::vector<std::string> HeaderToolCandidates(const std::string& root, bool windows,
                                              const std::vector<std::string>& systemFolders);

// The installation directory of the Firebird server holding the database,
// from its services manager, logged in as SYSDBA with DatabaseAdminPassword,
// then once more with DatabaseAdminFallbackPassword; the second failure
// passes on.
std::string GetServerRootDirectory(const std::string& databaseName,
                                   const TDatabaseSettings& settings);

}  // namespace korvane

// Database access for the checks: the database settings file, the connection
// step that words its typical failures in French and repairs a refused login
// of the program's own user, and transactions and queries with the program's
// fixed transaction parameters.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "checks/database/DatabaseSettings.h"
#include "checks/database/FirebirdClient.h"
#include "checks/database/FirebirdQuery.h"
#include "checks/database/FirebirdService.h"

namespace korvane {

// CR, 29 hyphens, CR: between a message and the server's own text.
extern const char* const kFibSep;

// The most a database settings file may hold. Such a file holds a few lines
// (a database name, some parameters) of a few hundred bytes; this leaves a
// wide margin and keeps a wrong name (the database itself, a device) from
// costing its size in memory and time at every connection.
constexpr size_t kDatabaseIniMaxBytes = 64 * 1024;

// The lines of the database settings file at `path`, read once. Raises
// EInOutError with the message `unreadable` when it cannot be read, and with
// a message of its own when it is not a regular file (a FIFO, a device), is
// larger than kDatabaseIniMaxBytes (refused before it is read), or holds a
// NUL byte.
std::vector<std::string> ReadDatabaseIni(const std::string& path, const std::string& unreadable);
// The value of the first DatabaseName line, letter case ignored; empty when
// there is none.
std::string DatabaseNameOf(const std::vector<std::string>& lines);

class TGlobalFIB {
 public:
  // The parameter lines every connection starts with.
  static TStringList DefaultParams(const std::string& userPassword, const std::string& userName);

  // Applies the database settings file named `fileName` (or the default one)
  // to the connection: its DatabaseName, and the defaults (with the user name
  // and password as last set) followed by the file's parameter lines.
  void LoadDatabaseIni(TFbDatabase& c, const std::string& fileName);

  // Opens the connection or raises an error that says why. Before every
  // attempt the database settings file `iniName` is applied (LoadDatabaseIni);
  // with MayCreateUser a refused login is first repaired by creating the
  // connection's user.
  void ConnectDatabase(TFbDatabase& c, const std::string& iniName, bool MayCreateUser,
                       const TDatabaseSettings& settings);

  std::unique_ptr<TFbTransaction> CreateTransaction(TFbDatabase& c, bool readOnly);
  // A query holding `sql`, owning a new transaction from CreateTransaction.
  std::unique_ptr<TFbQuery> CreateQuery(TFbDatabase& c, bool readOnly, const std::string& sql);

 private:
  void RepairLogin(TFbDatabase& c, const std::string& iniName, const TDatabaseSettings& settings);
};

// The single TGlobalFIB.
TGlobalFIB& GlobalFIB();

}  // namespace korvane

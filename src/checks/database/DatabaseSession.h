// The database connection the database checks share, with its own
// transaction: created by the first database test of the run (which is also
// when the client library is first loaded), alive as long as the run state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "checks/database/FirebirdClient.h"

namespace korvane {

struct TCheckRun;

struct TDatabaseSession {
  TFbDatabase IBDatabase;
  // The connection's own transaction: write, nowait, rec_version, read_committed.
  std::unique_ptr<TFbTransaction> IBTransaction;
  // The fixed folders where type 47 looks for the header tool of a system
  // package (never the PATH).
  std::vector<std::string> HeaderToolFolders{"/usr/bin", "/usr/local/bin"};
};

// The run's session, made on first use: the default parameter lines with
// DatabaseUserPassword, and IBDatabaseBeforeConnect as the handler that runs
// before every connection attempt.
TDatabaseSession& DatabaseSession(TCheckRun& run);

// Applies the database settings file named by the run state's DatabaseIni.
void IBDatabaseBeforeConnect(TCheckRun& run, TFbDatabase& db);

}  // namespace korvane

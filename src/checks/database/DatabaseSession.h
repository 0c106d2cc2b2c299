// What the database family keeps between the tests of a run: the station's
// database settings, the connection the database checks share, and the
// captured output of the server's header tool.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "checks/Memo.h"
#include "checks/database/DatabaseSettings.h"
#include "checks/database/FirebirdClient.h"

namespace korvane {

struct TCheckRun;

// The shared connection, with its own transaction: created by the first
// database test of the run (which is also when the client library is first
// loaded), alive as long as the run state.
struct TDatabaseSession {
  TFbDatabase IBDatabase;
  // The connection's own transaction: write, nowait, rec_version, read_committed.
  std::unique_ptr<TFbTransaction> IBTransaction;
  // The fixed folders where type 47 looks for the header tool of a system
  // package (never the PATH).
  std::vector<std::string> HeaderToolFolders{"/usr/bin", "/usr/local/bin"};
};

struct TDatabaseState {
  // The credentials of the database checks, read at start-up
  // (checks/database/DatabaseSettings.h).
  TDatabaseSettings Settings;
  // Made by DatabaseSession on first use.
  std::unique_ptr<TDatabaseSession> Session;
  // The text buffer that holds the last output of the header tool (type 47).
  TMemo HeaderReport;
};

// The database family's state in the run.
TDatabaseState& DatabaseState(TCheckRun& run);

// The run's session, made on first use with the default parameter lines and
// DatabaseUserPassword.
TDatabaseSession& DatabaseSession(TCheckRun& run);

}  // namespace korvane

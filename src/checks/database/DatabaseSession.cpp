/*
 * Gives the run's database state and makes its shared session lazily: the first call sets the
 * connection's parameters with the user password and creates its read-committed transaction, and
 * later calls return that same object.
 */
#include "checks/database/DatabaseSession.h"

#include "checks/CheckRun.h"
#include "checks/database/Global_FIB.h"

namespace korvane {

TDatabaseState& DatabaseState(TCheckRun& run) {
  return run.FamilyStates.Get<TDatabaseState>();
}

TDatabaseSession& DatabaseSession(TCheckRun& run) {
  TDatabaseState& state = DatabaseState(run);
  if (!state.Session) {
    auto session = std::make_unique<TDatabaseSession>();
    session->IBDatabase.DBParams =
        TGlobalFIB::DefaultParams(state.Settings.DatabaseUserPassword, "korvane");
    session->IBTransaction = std::make_unique<TFbTransaction>(
        session->IBDatabase,
        std::vector<std::string>{"write", "nowait", "rec_version", "read_committed"});
    state.Session = std::move(session);
  }
  return *state.Session;
}

}  // namespace korvane

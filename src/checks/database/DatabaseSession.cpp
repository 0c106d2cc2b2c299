#include "checks/database/DatabaseSession.h"

#include "checks/CheckRun.h"
#include "checks/database/Global_FIB.h"

namespace korvane {

TDatabaseSession& DatabaseSession(TCheckRun& run) {
  if (!run.Database) {
    auto session = std::make_shared<TDatabaseSession>();
    session->IBDatabase.DBParams =
        TGlobalFIB::DefaultParams(run.DatabaseSettings.DatabaseUserPassword, "korvane");
    session->IBDatabase.BeforeConnect = [&run](TFbDatabase& db) {
      IBDatabaseBeforeConnect(run, db);
    };
    session->IBTransaction = std::make_unique<TFbTransaction>(
        session->IBDatabase,
        std::vector<std::string>{"write", "nowait", "rec_version", "read_committed"});
    run.Database = std::move(session);
  }
  return *run.Database;
}

void IBDatabaseBeforeConnect(TCheckRun& run, TFbDatabase& db) {
  GlobalFIB().LoadDatabaseIni(db, run.DatabaseIni);
}

}  // namespace korvane

/*
 * Creates a database user through the server's security service and grants it the program's role
 * over an open connection. AddUserAndGrantRole first calls AddDatabaseUser, which treats an
 * existing user as success. The grant then runs in its own write transaction from GlobalFIB and is
 * committed.
 */
#include "checks/database/Global_FIB_Services.h"

#include "base/Win1252.h"
#include "checks/database/Global_FIB.h"

namespace korvane {

namespace {

// The security service's answers for a user that exists already.
constexpr ISC_STATUS kNoDup = 335544349;
constexpr ISC_STATUS kUserExists = 335544754;

}  // namespace

std::string TGlobalFIBService::ServerOf(const std::string& databaseName) {
  // "srv:/data/base.fdb" gives "srv"; a name without ':' is returned whole.
  const size_t colon = databaseName.find(':');
  return colon == std::string::npos ? databaseName : databaseName.substr(0, colon);
}

void TGlobalFIBService::AddDatabaseUser(const std::string& databaseName, const std::string& user,
                                        const std::string& password,
                                        const TDatabaseSettings& settings) {
  try {
    TFbService service(ServerOf(databaseName), "sysdba", settings.DatabaseAdminPassword,
                       settings.DatabaseAdminLegacyAuth);
    service.AddUser(user, password);
  } catch (const EFirebirdError& e) {
    if (e.ErrorCode() != kNoDup && e.ErrorCode() != kUserExists) throw;
  }
}

// user1 gives: grant role_administrateur to "USER1" with admin option; a name holding a quote,
// such as ab"c, is written "AB""C".
std::string TGlobalFIBService::GrantRoleStatement(const std::string& user) {
  std::string quoted = "\"";
  for (const char ch : UpperCase(user)) {
    quoted += ch;
    if (ch == '"') quoted += '"';
  }
  quoted += '"';
  return "grant role_administrateur to " + quoted + " with admin option";
}

void TGlobalFIBService::AddUserAndGrantRole(TFbDatabase* c, const std::string& databaseName,
                                            const std::string& user, const std::string& password,
                                            const TDatabaseSettings& settings) {
  AddDatabaseUser(databaseName, user, password, settings);
  // Without a connection only the user is added and no transaction is made.
  if (c == nullptr) return;
  const auto transaction = GlobalFIB().CreateTransaction(*c, false);
  transaction->StartTransaction();
  transaction->ExecuteImmediate(GrantRoleStatement(user));
  transaction->Commit();
}

}  // namespace korvane

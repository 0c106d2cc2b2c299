// User creation through the Firebird security service.
#pragma once

#include <string>

#include "checks/database/DatabaseSettings.h"
#include "checks/database/FirebirdClient.h"

namespace korvane {

class TGlobalFIBService {
 public:
  // The server part of a database name: the text before its first ":", or the
  // whole name when it has none.
  static std::string ServerOf(const std::string& databaseName);

  // Adds the user through the security service of the server holding the
  // database, logged in as SYSDBA; a user that exists already is no error.
  static void AddDatabaseUser(const std::string& databaseName, const std::string& user,
                              const std::string& password, const TDatabaseSettings& settings);

  // Adds the user and, with a connection, grants it the program's role.
  static void AddUserAndGrantRole(TFbDatabase* c, const std::string& databaseName,
                                  const std::string& user, const std::string& password,
                                  const TDatabaseSettings& settings);

  // The GRANT statement giving the role to the user the security service
  // created: the service stores names upper-cased, so the name is upper-cased
  // and quoted as an identifier (a '"' doubled), which no text of a user
  // name can leave.
  static std::string GrantRoleStatement(const std::string& user);
};

}  // namespace korvane

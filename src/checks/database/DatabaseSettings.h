// The credentials of the database checks: settings of the station, never
// built into the program, never logged, shown or written to a result line.
//
// They are read from the section [Database] of the settings file beside the
// executable (korvane.ini), keys DatabaseUserPassword, DatabaseAdminPassword
// and DatabaseAdminFallbackPassword; an environment variable, when set and not
// empty, takes the place of its key (KORVANE_DATABASE_USER_PASSWORD,
// KORVANE_DATABASE_ADMIN_PASSWORD, KORVANE_DATABASE_ADMIN_FALLBACK_PASSWORD),
// so that a service can be given them without a file. Without either, a
// setting is empty.
//
// DatabaseAdminLegacyAuth (KORVANE_DATABASE_ADMIN_LEGACY_AUTH), "1", "oui",
// "true" or "yes", letter case ignored, lets the administrator's logins fall
// back to the legacy authentication of old servers, which sends the password
// as a weak hash; anything else, and its absence, keeps them to the modern
// methods.
#pragma once

#include <string>
#include <vector>

namespace korvane {

class TIniFile;

struct TDatabaseSettings {
  std::string DatabaseUserPassword;           // the program's user "korvane"
  std::string DatabaseAdminPassword;          // SYSDBA
  std::string DatabaseAdminFallbackPassword;  // SYSDBA, second try of the services manager
  bool DatabaseAdminLegacyAuth = false;       // the administrator may use the legacy method

  // The three texts, for blotting them out of any message.
  std::vector<std::string> Secrets() const {
    return {DatabaseUserPassword, DatabaseAdminPassword, DatabaseAdminFallbackPassword};
  }
};

// The settings as the settings file and the environment give them.
TDatabaseSettings ReadDatabaseSettings(const TIniFile& ini);

// The environment variables that may hold the passwords: the programs the
// database checks start never receive them.
const std::vector<std::string>& DatabasePasswordVariables();

}  // namespace korvane

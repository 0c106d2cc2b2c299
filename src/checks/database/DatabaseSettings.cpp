/*
 * Reads the database checks' credentials: each setting comes from its environment variable when
 * that is set and not empty, else from its key in the [Database] section, else is empty.
 * DatabasePasswordVariables lists only the three password variables, not the legacy flag's.
 */
#include "checks/database/DatabaseSettings.h"

#include <cstdlib>

#include "base/Convert.h"
#include "base/Win1252.h"
#include "support/IniFile.h"

namespace korvane {

namespace {

constexpr const char* kSection = "Database";
constexpr const char* kUserVariable = "KORVANE_DATABASE_USER_PASSWORD";
constexpr const char* kAdminVariable = "KORVANE_DATABASE_ADMIN_PASSWORD";
constexpr const char* kFallbackVariable = "KORVANE_DATABASE_ADMIN_FALLBACK_PASSWORD";

// An empty variable counts as unset, so a variable set to nothing still lets the file's key apply.
std::string Setting(const TIniFile& ini, const char* key, const char* variable) {
  const char* env = std::getenv(variable);
  if (env != nullptr && *env != '\0') return env;
  return ini.ReadString(kSection, key, "");
}

}  // namespace

TDatabaseSettings ReadDatabaseSettings(const TIniFile& ini) {
  TDatabaseSettings s;
  s.DatabaseUserPassword = Setting(ini, "DatabaseUserPassword", kUserVariable);
  s.DatabaseAdminPassword = Setting(ini, "DatabaseAdminPassword", kAdminVariable);
  s.DatabaseAdminFallbackPassword =
      Setting(ini, "DatabaseAdminFallbackPassword", kFallbackVariable);
  const std::string legacy =
      Setting(ini, "DatabaseAdminLegacyAuth", "KORVANE_DATABASE_ADMIN_LEGACY_AUTH");
  // The value is trimmed and compared with letter case ignored, so " Yes " turns the flag on; any
  // other text leaves it false.
  for (const char* yes : {"1", "oui", "true", "yes"})
    if (SameText(Trim(legacy), yes)) s.DatabaseAdminLegacyAuth = true;
  return s;
}

const std::vector<std::string>& DatabasePasswordVariables() {
  static const std::vector<std::string> names{kUserVariable, kAdminVariable, kFallbackVariable};
  return names;
}

}  // namespace korvane

// The database credentials from the settings file's [Database] section.
#include "checks/database/DatabaseSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/IniFile.h"

namespace korvane {
namespace {

TEST(DatabaseSettingsTest, ReadFromTheDatabaseSection) {
  const TDatabaseSettings s = ReadDatabaseSettings(TIniFile::FromText(
      "[Config]\r\nhost=H\r\n[database]\r\nDatabaseUserPassword=User7pass\r\n"
      "databaseadminpassword=Admin7pass\r\nDatabaseAdminFallbackPassword= \"Back7pas \"\r\n"));
  EXPECT_EQ(s.DatabaseUserPassword, "User7pass");
  EXPECT_EQ(s.DatabaseAdminPassword, "Admin7pass");
  EXPECT_EQ(s.DatabaseAdminFallbackPassword, "Back7pas ");
  EXPECT_EQ(s.Secrets(), (std::vector<std::string>{"User7pass", "Admin7pass", "Back7pas "}));
}

// Nothing built in: without settings every credential is empty.
TEST(DatabaseSettingsTest, EmptyWithoutSettings) {
  const TDatabaseSettings s = ReadDatabaseSettings(TIniFile::FromText("[Config]\r\nhost=H\r\n"));
  EXPECT_EQ(s.DatabaseUserPassword, "");
  EXPECT_EQ(s.DatabaseAdminPassword, "");
  EXPECT_EQ(s.DatabaseAdminFallbackPassword, "");
}

// The legacy authentication for the administrator only when the settings
// say so explicitly.
TEST(DatabaseSettingsTest, AdministratorLegacyAuthenticationOnlyWhenAskedFor) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},
      {"DatabaseAdminLegacyAuth=0\r\n", false},
      {"DatabaseAdminLegacyAuth=non\r\n", false},
      {"DatabaseAdminLegacyAuth=1\r\n", true},
      {"databaseadminlegacyauth= Oui \r\n", true},
      {"DatabaseAdminLegacyAuth=TRUE\r\n", true},
  };
  for (const auto& [line, legacy] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(
        ReadDatabaseSettings(TIniFile::FromText("[Database]\r\n" + line)).DatabaseAdminLegacyAuth,
        legacy);
  }
}

}  // namespace
}  // namespace korvane

// The environment takes the place of the settings file's keys (a service is
// given its credentials so); an empty variable does not.
#include <gtest/gtest.h>

#include <cstdlib>

#include "checks/database/DatabaseSettings.h"
#include "support/IniFile.h"

namespace korvane {
namespace {

TEST(DatabaseSettingsPosixTest, EnvironmentOverridesTheFile) {
  ::setenv("KORVANE_DATABASE_USER_PASSWORD", "FromEnv1", 1);
  ::setenv("KORVANE_DATABASE_ADMIN_PASSWORD", "", 1);
  ::setenv("KORVANE_DATABASE_ADMIN_FALLBACK_PASSWORD", "FromEnv3", 1);
  const TDatabaseSettings s = ReadDatabaseSettings(TIniFile::FromText(
      "[Database]\r\nDatabaseUserPassword=File1\r\nDatabaseAdminPassword=File2\r\n"));
  ::unsetenv("KORVANE_DATABASE_USER_PASSWORD");
  ::unsetenv("KORVANE_DATABASE_ADMIN_PASSWORD");
  ::unsetenv("KORVANE_DATABASE_ADMIN_FALLBACK_PASSWORD");
  EXPECT_EQ(s.DatabaseUserPassword, "FromEnv1");
  EXPECT_EQ(s.DatabaseAdminPassword, "File2");
  EXPECT_EQ(s.DatabaseAdminFallbackPassword, "FromEnv3");
}

}  // namespace
}  // namespace korvane

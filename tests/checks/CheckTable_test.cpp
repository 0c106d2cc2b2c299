/*
 * Tests for the table that maps check type numbers to labels and routines, and for the step that
 * passes settings read from an ini text into each check family's state.
 */
#include "checks/CheckTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "checks/CheckRun.h"
#include "checks/database/DatabaseSession.h"
#include "support/IniFile.h"

namespace korvane {
namespace {

// Every type a family enters, with the label its result lines carry.
TEST(CheckTableTest, EachTypeHasItsLabel) {
  const struct {
    int32_t Type;
    const char* Label;
  } cases[] = {
      {10, "TOTAL FILE(S)"},     {15, "FILE DATE TIME DELAY"}, {20, "FILE(S) SIZE"},
      {30, "TOTAL EMAIL COUNT"}, {40, "Command SQL"},          {41, "Command SQL_Get"},
      {47, "FB GSTAT Info"},     {48, "Command FB Stats"},     {49, "Command FB Stats"},
      {50, "Command PING"},      {51, "Command PING"},
  };
  for (const auto& c : cases) {
    // FindCheck returns a pointer into the table, or nullptr for any other type; some types share
    // one label, as 48 and 49 or 50 and 51 do.
    const CheckEntry* entry = FindCheck(c.Type);
    ASSERT_NE(entry, nullptr) << c.Type;
    EXPECT_EQ(entry->TypeLabel, c.Label) << c.Type;
    EXPECT_TRUE(entry->Routine) << c.Type;
  }
}

TEST(CheckTableTest, OtherTypesHaveNoEntry) {
  for (const int32_t type : {0, -1, 11, 25, 42, 46, 52, 100})
    EXPECT_EQ(FindCheck(type), nullptr) << type;
}

// The dispatch hands the database family its section of the settings file.
TEST(CheckTableTest, SettingsReachTheFamilies) {
  TCheckRun run;
  // Keys from the [Database] section end up in the state that DatabaseState returns for the same
  // run.
  ReadCheckSettings(run, TIniFile::FromText("[Database]\r\nDatabaseUserPassword=User7pass\r\n"
                                            "DatabaseAdminPassword=Admin7pass\r\n"));
  EXPECT_EQ(DatabaseState(run).Settings.DatabaseUserPassword, "User7pass");
  EXPECT_EQ(DatabaseState(run).Settings.DatabaseAdminPassword, "Admin7pass");
}

}  // namespace
}  // namespace korvane

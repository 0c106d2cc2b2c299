// Type 47 when the header tool cannot be started (neither under the server's
// root directory nor in the system folders it is looked for in): the green
// label line and one empty line, and no error logged.
#include <gtest/gtest.h>

#include <string>

#include "checks/CheckFixture.h"
#include "checks/CheckTable.h"
#include "checks/database/DatabaseSession.h"
#include "fakes/Peers.h"
#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"

namespace korvane::testkit {
namespace {

class HeaderToolMissing : public CheckFixture {
 protected:
  PeerSettings peer{"firebird", {"KORVANE_FB_DATABASE", "KORVANE_FB_SYSDBA_PASSWORD"}};
  void SetUp() override {
    if (!peer.Ready()) GTEST_SKIP() << peer.WhyNot();
    // The PATH is never looked at: an empty one changes nothing.
    DatabaseSession(form).HeaderToolFolders = {emptyDir.path()};
  }
  TempDir emptyDir, dir;
  ScopedEnv path{"PATH", emptyDir.path()};
};

TEST_F(HeaderToolMissing, GreenLabelLineAndAnEmptyLine) {
  DatabaseState(form).Settings.DatabaseAdminPassword = peer.Get("KORVANE_FB_SYSDBA_PASSWORD");
  WriteText(dir.file("db.ini"),
            "DatabaseName=localhost:" + peer.Get("KORVANE_FB_DATABASE") + "\r\n");
  const CheckEntry* entry = FindCheck(47);
  ASSERT_NE(entry, nullptr);
  ScopedRecorder rec;
  std::string result;
  fCheck(form,
         Parse("<Test Description=\"Header\" type=\"47\"><DatabaseINI>" + dir.file("db.ini") +
               "</DatabaseINI></Test>"),
         entry->TypeLabel, entry->Routine, result);
  EXPECT_EQ(result, "&green FB GSTAT INFO: HEADER: \r\n\r\n");
  EXPECT_TRUE(rec->AtLevel(5).empty());
}

}  // namespace
}  // namespace korvane::testkit

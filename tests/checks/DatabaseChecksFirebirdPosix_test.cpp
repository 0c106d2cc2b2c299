// Type 47 when the header tool cannot be started (neither under the server's
// root directory nor on the PATH): the green label line and one empty line,
// and no error logged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CheckFixture.h"
#include "checks/CheckTable.h"
#include "fakes/Peers.h"
#include "fakes/TestKit.h"

namespace korvane::testkit {
namespace {

class HeaderToolMissing : public CheckFixture {
 protected:
  PeerSettings peer{"firebird", {"KORVANE_FB_DATABASE", "KORVANE_FB_SYSDBA_PASSWORD"}};
  void SetUp() override {
    if (!peer.Ready()) GTEST_SKIP() << peer.WhyNot();
    const char* path = std::getenv("PATH");
    savedPath = path != nullptr ? path : "";
    ::setenv("PATH", emptyDir.path().c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", savedPath.c_str(), 1); }
  std::string savedPath;
  TempDir emptyDir, dir;
};

TEST_F(HeaderToolMissing, GreenLabelLineAndAnEmptyLine) {
  form.DatabaseSettings.DatabaseAdminPassword = peer.Get("KORVANE_FB_SYSDBA_PASSWORD");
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

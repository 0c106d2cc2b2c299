// A Windows station without the Firebird client (fbclient.dll, absent under
// Wine): each database test ends with an error that names the library, and
// the other checks are not concerned.
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "checks/CheckFixture.h"
#include "checks/CheckTable.h"
#include "checks/database/FirebirdClient.h"
#include "fakes/TestKit.h"
#include "platform/DynamicLibrary.h"
#include "support/Application.h"

namespace korvane::testkit {
namespace {

class DatabaseChecksWithoutClient : public CheckFixture {
 protected:
  void SetUp() override {
    if (platform::DynamicLibrary().Open("fbclient.dll").Ok())
      GTEST_SKIP() << "this station has fbclient.dll";
    SetApplicationExeName(exeDir.file("Korvane.exe"));
    WriteText(exeDir.file("Database.ini"), "DatabaseName=srv:C:\\data\\base.fdb\r\n");
  }
  void TearDown() override { SetApplicationExeName(""); }
  TempDir exeDir;
};

TEST_F(DatabaseChecksWithoutClient, EachDatabaseTestNamesTheMissingLibrary) {
  for (const int type : {40, 41, 47, 48, 49}) {
    SCOPED_TRACE(type);
    const pugi::xml_node test = Parse("<Test Description=\"Base\" type=\"" + std::to_string(type) +
                                      "\"><DatabaseINI>" + exeDir.file("Database.ini") +
                                      "</DatabaseINI><SQL>select 1 from rdb$database</SQL></Test>");
    const CheckEntry* entry = FindCheck(type);
    ASSERT_NE(entry, nullptr);
    ScopedRecorder rec;
    std::string result;
    try {
      fCheck(form, test, entry->TypeLabel, entry->Routine, result);
      ADD_FAILURE() << "no error: " << result;
    } catch (const EFirebirdError& e) {
      EXPECT_EQ(e.ErrorCode(), 0);
      EXPECT_EQ(std::string(e.what()).rfind(
                    "Bibliothèque cliente Firebird introuvable (fbclient.dll) : ", 0),
                0u)
          << e.what();
      // The connecting types log their connection error; type 47 connects to
      // the services manager only, and logs nothing of its own.
      EXPECT_EQ(rec->AtLevel(5).size(), type == 47 ? 0u : 1u);
    }
    EXPECT_FALSE(FbClientLoaded());
  }
}

}  // namespace
}  // namespace korvane::testkit

// Where the Firebird client library is looked for, with the installation of a
// Firebird server registered in the registry stand-in of POSIX systems (under
// Wine, tests/program/library_places_win32_test.sh shows the same with the real
// registry and the library loaded from each place).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "checks/database/FirebirdClient.h"
#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"
#include "platform/DynamicLibrary.h"

namespace korvane {
namespace {

TEST(FbClientFolders, TheRegisteredServerComesBetweenTheExecutableAndTheSystem) {
  testkit::TempDir dir;
  const std::string reg = dir.file("registry.reg");
  const testkit::ScopedEnv file("KORVANE_REGISTRY_FILE", reg);
  const std::string instances =
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Firebird Project\\Firebird "
      "Server\\Instances]\r\n";
  struct Case {
    const char* Name;
    std::string Contents;  // no file when empty
    std::vector<std::string> Registered;
  };
  const Case cases[] = {
      {"no registry", "", {}},
      {"root with its separator",
       instances + "\"DefaultInstance\"=\"C:\\\\Firebird\\\\Firebird_3_0\\\\\"\r\n",
       {"C:\\Firebird\\Firebird_3_0\\", "C:\\Firebird\\Firebird_3_0\\bin\\"}},
      {"root without",
       instances + "\"DefaultInstance\"=\"D:\\\\fb\"\r\n",
       {"D:\\fb\\", "D:\\fb\\bin\\"}},
      {"empty value", instances + "\"DefaultInstance\"=\"\"\r\n", {}},
      {"another instance only", instances + "\"Other\"=\"E:\\\\fb\\\\\"\r\n", {}},
      {"not a registry export", "garbage\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::remove(reg.c_str());
    if (!c.Contents.empty()) testkit::WriteText(reg, c.Contents);
    std::vector<std::string> expected = {platform::ExecutableFolder()};
    expected.insert(expected.end(), c.Registered.begin(), c.Registered.end());
    expected.push_back(platform::SystemLibraryFolder());
    EXPECT_EQ(FbClientFolders(), expected);
  }
}

}  // namespace
}  // namespace korvane

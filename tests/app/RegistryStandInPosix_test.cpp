// The registry stand-in of POSIX systems: an export of the keys in a file. On
// Windows the agent reads the real registry (tests/platform/RegistryWin32_test.cpp),
// so these tests are built on POSIX only.
#include <gtest/gtest.h>

#include "StartupFixture.h"
#include "base/Exceptions.h"
#include "fakes/RegExport.h"
#include "platform/Registry.h"
#include "platform/posix/RegistryPosix.h"

namespace korvane::testkit {
namespace {

class RegistryStandIn : public StartupFixture {};

TEST_F(RegistryStandIn, ReadsKeysBelowTheRootFromTheExport) {
  WriteRegistry(BigBrotherKeys("POSTE1", "C:\\BB\\ext"));
  platform::TRegistry reg(platform::RootKey::LocalMachine);
  ASSERT_TRUE(reg.OpenKeyReadOnly("SOFTWARE\\Quest Software\\BigBrother\\bbnt\\ExternalPath"));
  EXPECT_EQ(reg.ReadString(""), "C:\\BB\\ext");
  EXPECT_EQ(reg.ReadString("absent"), "");
  reg.CloseKey();
  EXPECT_EQ(reg.ReadString(""), "");
  EXPECT_FALSE(reg.OpenKeyReadOnly("SOFTWARE\\Quest Software\\BigBrother\\bbnt\\Nothing"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\quest software\\bigbrother\\bbnt"));
  EXPECT_EQ(reg.ReadString("version"), "1.08d");
  platform::TRegistry user(platform::RootKey::CurrentUser);
  EXPECT_FALSE(user.OpenKeyReadOnly("SOFTWARE\\Quest Software\\BigBrother\\bbnt"));
}

// A string value is text that becomes a name or a path: one holding a NUL byte,
// which the system would cut there, is refused, whichever way it is written.
TEST_F(RegistryStandIn, StringValueWithANulByteIsRefused) {
  const std::string key = "SOFTWARE\\Quest Software\\BigBrother\\bbnt\\ExternalPath";
  const std::string section = "[HKEY_LOCAL_MACHINE\\" + key + "]\r\n";
  const std::string nul(1, '\0');
  const struct {
    const char* name;
    std::string reg;
  } cases[] = {
      {"REGEDIT4 quoted", "REGEDIT4\r\n" + section + "@=\"/V" + nul + "x\"\r\n"},
      {"version 5 quoted",
       Utf16Le(u"Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quest "
               u"Software\\BigBrother\\bbnt\\ExternalPath]\r\n@=\"/V") +
           std::string(2, '\0') + Utf16Le(u"x\"\r\n").substr(2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRegistry(c.reg);
    platform::TRegistry reg(platform::RootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKeyReadOnly(key));
    try {
      static_cast<void>(reg.ReadString(""));
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(),
                "Caractère NUL refusé dans la valeur '' de HKEY_LOCAL_MACHINE\\" + key);
    }
  }
}

TEST_F(RegistryStandIn, ExportNamedByTheEnvironment) {
  EXPECT_EQ(platform::RegistryFileName(), dir.file("registry.reg"));
  ScopedEnv unset("KORVANE_REGISTRY_FILE", "");
  EXPECT_EQ(platform::RegistryFileName(), "/etc/korvane/registry.reg");
}

}  // namespace
}  // namespace korvane::testkit

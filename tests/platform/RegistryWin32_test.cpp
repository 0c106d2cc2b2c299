// The registry of Windows, read through TRegistry. Each test writes its own
// scratch key (under HKEY_CURRENT_USER\Software\KorvaneTest, or the same path
// under HKEY_LOCAL_MACHINE where the test may write there, as under Wine) and
// deletes it at the end.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/Exceptions.h"
#include "platform/Registry.h"

namespace korvane::platform {
namespace {

// The view the agent reads: the 32-bit one, where the Big Brother client's keys lie.
constexpr REGSAM kView = KEY_WOW64_32KEY;

HKEY Handle(RootKey root) {
  return root == RootKey::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// A scratch key of its own for each test, removed with everything below it.
class ScratchKey {
 public:
  ScratchKey(RootKey root, REGSAM view = kView)
      : root_(root),
        view_(view),
        path_("Software\\KorvaneTest\\" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
              std::to_string(::GetCurrentProcessId())) {
    HKEY key = nullptr;
    status_ = ::RegCreateKeyExA(Handle(root), path_.c_str(), 0, nullptr, 0, KEY_WRITE | view_,
                                nullptr, &key, nullptr);
    if (status_ == ERROR_SUCCESS) ::RegCloseKey(key);
  }
  ~ScratchKey() {
    HKEY parent = nullptr;
    if (::RegOpenKeyExA(Handle(root_), "Software", 0, KEY_ALL_ACCESS | view_, &parent) !=
        ERROR_SUCCESS)
      return;
    ::RegDeleteTreeA(parent, path_.substr(9).c_str());
    ::RegDeleteKeyExA(parent, "KorvaneTest", view_, 0);  // only when no other test left one
    ::RegCloseKey(parent);
  }
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  bool Created() const { return status_ == ERROR_SUCCESS; }
  LONG Status() const { return status_; }
  const std::string& Path() const { return path_; }
  std::string FullPath() const {
    return (root_ == RootKey::LocalMachine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") +
           path_;
  }

  // Stores raw bytes as a value of the given type in the key or a key below it.
  void Set(const std::string& name, DWORD type, const std::string& bytes,
           const std::string& below = "") const {
    HKEY key = nullptr;
    const std::string path = below.empty() ? path_ : path_ + "\\" + below;
    ASSERT_EQ(::RegCreateKeyExA(Handle(root_), path.c_str(), 0, nullptr, 0, KEY_WRITE | view_,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(
        ::RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                         static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS);
    ::RegCloseKey(key);
  }
  // A text value as programs usually store it, with its terminating NUL.
  void SetText(const std::string& name, const std::string& text,
               const std::string& below = "") const {
    Set(name, REG_SZ, text + std::string(1, '\0'), below);
  }

 private:
  RootKey root_;
  REGSAM view_;
  std::string path_;
  LONG status_;
};

TEST(RegistryWin32, ReadsTheStringValuesOfTheOpenKey) {
  ScratchKey scratch(RootKey::CurrentUser);
  ASSERT_TRUE(scratch.Created()) << scratch.Status();
  scratch.SetText("", "POSTE1", "AliasName");
  scratch.SetText("", "C:\\BB\\ext", "ExternalPath");
  scratch.SetText("Accent", "\xE9t\xE9", "ExternalPath");
  scratch.Set("Expand", REG_EXPAND_SZ, std::string("%TEMP%\\x", 9), "ExternalPath");

  TRegistry reg(RootKey::CurrentUser);
  EXPECT_EQ(reg.ReadString(""), "");  // no key open yet
  ASSERT_TRUE(reg.OpenKeyReadOnly(scratch.Path() + "\\AliasName"));
  EXPECT_EQ(reg.ReadString(""), "POSTE1");
  // Names without regard to case, a leading "\" taken as the root.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + scratch.Path() + "\\EXTERNALPATH"));
  EXPECT_EQ(reg.ReadString(""), "C:\\BB\\ext");
  EXPECT_EQ(reg.ReadString("accent"), "\xE9t\xE9");
  EXPECT_EQ(reg.ReadString("Expand"), "%TEMP%\\x");  // read as stored, not expanded
  EXPECT_EQ(reg.ReadString("absent"), "");
  reg.CloseKey();
  EXPECT_EQ(reg.ReadString(""), "");
  EXPECT_FALSE(reg.OpenKeyReadOnly(scratch.Path() + "\\Nothing"));
  EXPECT_EQ(reg.ReadString("Accent"), "");  // a failed opening leaves no key open
  // The same path under the other root is another key.
  TRegistry machine(RootKey::LocalMachine);
  EXPECT_FALSE(machine.OpenKeyReadOnly(scratch.Path() + "\\AliasName"));
}

// The bytes a program may have stored, and what reading them gives.
TEST(RegistryWin32, StoredBytesAndTypes) {
  ScratchKey scratch(RootKey::CurrentUser);
  ASSERT_TRUE(scratch.Created()) << scratch.Status();
  const std::string nul(1, '\0');
  const std::string where = "la valeur 'V' de " + scratch.FullPath();
  const struct {
    const char* name;
    DWORD type;
    std::string bytes;
    std::string text;   // what ReadString gives, when it gives text
    std::string error;  // else the message it raises
  } cases[] = {
      {"terminated", REG_SZ, "abc" + nul, "abc", ""},
      {"without terminator", REG_SZ, "abc", "abc", ""},
      {"two terminators", REG_SZ, "abc" + nul + nul, "abc", ""},
      {"empty", REG_SZ, "", "", ""},
      {"expandable", REG_EXPAND_SZ, "%SystemRoot%" + nul, "%SystemRoot%", ""},
      {"NUL inside", REG_SZ, "C:\\V" + nul + "x" + nul, "", "Caractère NUL refusé dans " + where},
      {"number", REG_DWORD, std::string(4, '\x01'), "", "Type de données incorrect pour 'V'"},
      {"binary", REG_BINARY, "abc", "", "Type de données incorrect pour 'V'"},
      {"list of texts", REG_MULTI_SZ, "a" + nul + "b" + nul + nul, "",
       "Type de données incorrect pour 'V'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.Set("V", c.type, c.bytes);
    TRegistry reg(RootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKeyReadOnly(scratch.Path()));
    try {
      EXPECT_EQ(reg.ReadString("V"), c.text);
      EXPECT_EQ(c.error, "") << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.error);
      EXPECT_EQ(c.text, "");
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), c.error);
      EXPECT_EQ(c.text, "");
    }
  }
}

// A NUL byte would end the name for the system, which would then read another
// key or value than the one named: there is no such key, and no such value.
TEST(RegistryWin32, NamesHoldingANulByteNameNothing) {
  ScratchKey scratch(RootKey::CurrentUser);
  ASSERT_TRUE(scratch.Created()) << scratch.Status();
  scratch.SetText("V", "value");
  const std::string nul(1, '\0');
  TRegistry reg(RootKey::CurrentUser);
  EXPECT_FALSE(reg.OpenKeyReadOnly(scratch.Path() + nul + "\\other"));
  ASSERT_TRUE(reg.OpenKeyReadOnly(scratch.Path()));
  EXPECT_EQ(reg.ReadString("V"), "value");
  EXPECT_EQ(reg.ReadString("V" + nul + "x"), "");
}

// The Big Brother client is a 32-bit program: on 64-bit Windows its keys lie in
// the 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE, which is the one the agent
// reads. A key written in the 64-bit view only is not the client's.
TEST(RegistryWin32, MachineKeysAreReadInThe32BitView) {
  ScratchKey view32(RootKey::LocalMachine, KEY_WOW64_32KEY);
  if (view32.Status() == ERROR_ACCESS_DENIED)
    GTEST_SKIP() << "writing HKEY_LOCAL_MACHINE needs administrator rights here";
  ASSERT_TRUE(view32.Created()) << view32.Status();
  view32.SetText("", "POSTE32", "bbnt\\AliasName");

  TRegistry reg(RootKey::LocalMachine);
  ASSERT_TRUE(reg.OpenKeyReadOnly(view32.Path() + "\\bbnt\\AliasName"));
  EXPECT_EQ(reg.ReadString(""), "POSTE32");

  const std::string only64 = view32.Path() + "\\Only64";
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, only64.c_str(), 0, nullptr, 0,
                              KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
  EXPECT_FALSE(reg.OpenKeyReadOnly(only64));
  // Down from the deepest: a key that still holds another test's keys stays.
  for (const std::string& k : {only64, view32.Path(), std::string("Software\\KorvaneTest")})
    ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, k.c_str(), KEY_WOW64_64KEY, 0);
}

// A key that exists but may not be read is no missing client: the error shows.
TEST(RegistryWin32, KeyThatMayNotBeReadRaises) {
  ScratchKey scratch(RootKey::CurrentUser);
  ASSERT_TRUE(scratch.Created()) << scratch.Status();
  const std::string locked = scratch.Path() + "\\Locked";
  // An empty access list: nobody may read the key; its owner may still change the list.
  SECURITY_DESCRIPTOR sd;
  ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  ACL acl;
  ::InitializeAcl(&acl, sizeof acl, ACL_REVISION);
  ::SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE);
  SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, locked.c_str(), 0, nullptr, 0, KEY_WRITE | kView,
                              &sa, &key, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(key);

  TRegistry reg(RootKey::CurrentUser);
  bool opened = false;
  std::string message;
  try {
    opened = reg.OpenKeyReadOnly(locked);
  } catch (const ERegistryException& e) {
    message = e.Message();
  }
  // Give the key an open access list again, so that it can be deleted.
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, locked.c_str(), 0, WRITE_DAC | kView, &key) ==
      ERROR_SUCCESS) {
    ::SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);
    ::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &sd);
    ::RegCloseKey(key);
  }
  if (opened) GTEST_SKIP() << "this system does not enforce the access lists of keys (Wine)";
  EXPECT_EQ(message, "Lecture impossible de la clé de registre HKEY_CURRENT_USER\\" + locked +
                         " (erreur 5)");
}

}  // namespace
}  // namespace korvane::platform

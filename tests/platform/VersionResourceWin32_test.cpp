// Version resources as Windows reads them, from small programs built beside
// this test (tests/platform/fixtures, registered in tests.cmake): two with a
// VERSIONINFO, one whose version resource holds no fixed-information record,
// one without any.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/Exceptions.h"
#include "fakes/TestKit.h"
#include "platform/VersionResource.h"
#include "support/FileInfo.h"

namespace korvane::platform {
namespace {

// A fixture program, beside the running test program.
std::string Fixture(const std::string& name) {
  char path[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  dir.resize(dir.find_last_of("\\/") + 1);
  return dir + "fixture_" + name + ".exe";
}

TEST(VersionResourceWin32, FileVersionOfTheFixedRecord) {
  const struct {
    const char* fixture;
    uint32_t ms, ls;
    const char* text;
  } cases[] = {
      {"version_2_0_11_0", 0x00020000, 0x000B0000, "2.0.11.0"},
      {"version_10_2_0_315", 0x000A0002, 0x0000013B, "10.2.0.315"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto block = ReadVersionBlock(Fixture(c.fixture));
    ASSERT_TRUE(block.has_value());
    const FixedFileInfo info = GetFixedFileInfo(*block);
    EXPECT_EQ(info.Signature, kFixedFileInfoSignature);
    EXPECT_EQ(info.FileVersionMS, c.ms);
    EXPECT_EQ(info.FileVersionLS, c.ls);
    EXPECT_EQ(GetFileVersionString(Fixture(c.fixture)), c.text);
  }
  // The product version of the first is another: the file version is the one read.
  EXPECT_EQ(GetFixedFileInfo(*ReadVersionBlock(Fixture("version_2_0_11_0"))).ProductVersionMS,
            0x00090008u);
}

// The agent's own file may lie in a folder whose name holds accented letters.
TEST(VersionResourceWin32, FileNameInWindows1252) {
  testkit::TempDir dir;
  const std::string copy = dir.path() + "\\Contr\xF4le \xE9t\xE9.exe";
  ASSERT_TRUE(::CopyFileA(Fixture("version_10_2_0_315").c_str(), copy.c_str(), FALSE))
      << ::GetLastError();
  EXPECT_EQ(GetFileVersionString(copy), "10.2.0.315");
}

TEST(VersionResourceWin32, FilesWithoutVersionResourceGiveEmptyText) {
  testkit::TempDir dir;
  const std::string notes = dir.path() + "\\notes.txt";
  testkit::WriteText(notes, "not a program\r\n");
  const std::string files[] = {Fixture("version_none"), notes, dir.path() + "\\absent.exe"};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(ReadVersionBlock(file).has_value());
    uint32_t ms = 7, ls = 7;
    EXPECT_FALSE(GetFileVersion(file, ms, ls));
    EXPECT_EQ(GetFileVersionString(file), "");
  }
}

TEST(VersionResourceWin32, VersionResourceWithoutFixedRecordRaises) {
  const std::string file = Fixture("version_without_fixed_info");
  ASSERT_TRUE(ReadVersionBlock(file).has_value());
  for (int call = 0; call < 2; ++call) {
    try {
      uint32_t ms = 0, ls = 0;
      if (call == 0)
        GetFileVersion(file, ms, ls);
      else
        GetFileVersionString(file);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Fixed file info not available");
    }
  }
}

}  // namespace
}  // namespace korvane::platform

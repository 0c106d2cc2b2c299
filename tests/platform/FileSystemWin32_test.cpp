// What the file system means on Windows beyond the common contract
// (FileSystem_test.cpp): file attributes, devices, drive and network names.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "fakes/TestKit.h"
#include "platform/FileSystem.h"

namespace korvane::platform {
namespace {

TEST(FileSystemWin32, PathsAreWindowsPaths) {
  EXPECT_EQ(kPathDelim, '\\');
  const std::string exe = ExecutablePath();
  ASSERT_GT(exe.size(), 4u);
  EXPECT_EQ(exe.substr(exe.size() - 4), ".exe");
  EXPECT_EQ(exe[1], ':') << exe;  // a drive path
}

// Files marked hidden or system are left out of a scan, as directories are;
// read-only and archived files are in.
TEST(FileSystemWin32, ScanLeavesOutHiddenAndSystemFiles) {
  testkit::TempDir dir;
  const struct {
    const char* name;
    DWORD attributes;
    bool seen;
  } cases[] = {
      {"plain.log", FILE_ATTRIBUTE_NORMAL, true},
      {"readonly.log", FILE_ATTRIBUTE_READONLY, true},
      {"archive.log", FILE_ATTRIBUTE_ARCHIVE, true},
      {".dot.log", FILE_ATTRIBUTE_NORMAL, true},  // a leading "." hides nothing here
      {"hidden.log", FILE_ATTRIBUTE_HIDDEN, false},
      {"system.log", FILE_ATTRIBUTE_SYSTEM, false},
      {"both.log", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
  };
  for (const auto& c : cases) {
    testkit::WriteText(dir.file(c.name), "x");
    ASSERT_TRUE(::SetFileAttributesA(dir.file(c.name).c_str(), c.attributes)) << c.name;
  }
  for (const bool attributes : {true, false}) {
    std::set<std::string> seen;
    ASSERT_TRUE(ScanDirectory(
        dir.path(), [](std::string_view) { return true; },
        [&](const DirEntry& e) { seen.insert(std::string(e.Name)); }, attributes));
    for (const auto& c : cases) {
      // Wine shows a name beginning with "." as hidden (its ShowDotFiles
      // setting); Windows does not. What counts is the attribute.
      const DWORD actual = ::GetFileAttributesA(dir.file(c.name).c_str());
      const bool wineHidesIt = c.name[0] == '.' && (actual & FILE_ATTRIBUTE_HIDDEN) != 0;
      EXPECT_EQ(seen.count(c.name), c.seen && !wineHidesIt ? 1u : 0u) << c.name;
    }
  }
  for (const auto& c : cases)  // the scratch directory can go
    ::SetFileAttributesA(dir.file(c.name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A device name opens a device, not a file: it is never read, so a name such
// as NUL in a configuration cannot hold the tick or fill the memory.
TEST(FileSystemWin32, DevicesAreNotRead) {
  std::string bytes = "before";
  EXPECT_FALSE(ReadFile("NUL", bytes));
  EXPECT_FALSE(ReadFile("\\\\.\\NUL", bytes));
}

// The root of a drive has no "." entry; a scan of it still succeeds.
TEST(FileSystemWin32, ScanOfADriveRoot) {
  char system[MAX_PATH] = {};
  ASSERT_GT(::GetSystemDirectoryA(system, MAX_PATH), 0u);
  const std::string root = std::string(system, 3);  // "C:\"
  bool visited = false;
  EXPECT_TRUE(ScanDirectory(
      root, [](std::string_view) { return true; }, [&](const DirEntry&) { visited = true; },
      false));
  static_cast<void>(visited);  // whatever the root holds
  EXPECT_TRUE(DirectoryExists(root));
  EXPECT_TRUE(CreateDirectories(root));  // nothing to make
}

// A folder made below a network name starts below its share: the server and
// the share themselves are never made.
TEST(FileSystemWin32, NothingIsMadeOfAServerOrAShare) {
  EXPECT_FALSE(CreateDirectories("\\\\no-such-server.invalid\\share\\dir"));
}

}  // namespace
}  // namespace korvane::platform

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "fakes/TestKit.h"
#include "platform/FileSystem.h"
#include "platform/LocalTime.h"

namespace korvane::platform {
namespace {

size_t OpenDescriptors() {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    n += !entry.path().empty();
  return n;
}

// A visitor that fails leaves no directory open behind it.
TEST(FileSystemPosix, ScanDirectoryReleasesTheDirectoryOnEveryPath) {
  testkit::TempDir dir;
  testkit::WriteText(dir.file("a.log"), "x");
  const size_t before = OpenDescriptors();
  for (int i = 0; i < 50; ++i) {
    // The scan has no answer to give: the visitor's exception ends it.
    EXPECT_THROW(static_cast<void>(ScanDirectory(
                     dir.path(), [](std::string_view) { return true; },
                     [](const DirEntry&) { throw std::runtime_error("visitor failed"); })),
                 std::runtime_error);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// What stands at a configuration's or a log's name may be no regular file: a
// FIFO without a writer or reader, a device without end. Reading or writing it
// fails at once instead of holding the tick (a hang) or filling the memory.
TEST(FileSystemPosix, OnlyRegularFilesAreReadAndNothingWaitsForAPeer) {
  testkit::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string bytes = "before";
  EXPECT_FALSE(ReadFile(fifo, bytes));
  EXPECT_FALSE(ReadFile("/dev/zero", bytes));
  EXPECT_FALSE(ReadFile(dir.path(), bytes));
  EXPECT_THROW(AppendFile(fifo, "line\r\n"), EInOutError);
  EXPECT_THROW(WriteFile(fifo, "all"), EInOutError);
}

}  // namespace
}  // namespace korvane::platform

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "base/DateTime.h"
#include "fakes/TestKit.h"
#include "platform/FileSystem.h"

namespace korvane::platform {
namespace {

size_t OpenDescriptors() {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    n += !entry.path().empty();
  return n;
}

// File times beyond what a date-time can hold give the nearest end of its range,
// so a scan orders such a file as the newest or the oldest there can be.
TEST(FileSystemPosix, FileTimesOutsideTheDateRangeGiveItsNearestEnd) {
  const TDateTime latest = EncodeDateTime({9999, 12, 31, 23, 59, 59, 999});
  const TDateTime earliest = EncodeDateTime({1, 1, 1, 0, 0, 0, 0});
  const struct {
    int64_t seconds;
    TDateTime expected;
  } cases[] = {
      {253402300800 + 2 * 86400, latest},  // year 10000 everywhere on earth
      {int64_t{1} << 62, latest},          // past what the system can split into a date
      {INT64_MAX, latest},
      {-62135596800 - 2 * 86400, earliest},  // before year 1
      {-(int64_t{1} << 62), earliest},
      {INT64_MIN, earliest},
  };
  for (const auto& c : cases) {
    DirEntry entry;
    entry.MTimeSec = c.seconds;
    TDateTime local;
    ASSERT_NO_THROW(local = entry.ModifiedLocal()) << c.seconds;
    EXPECT_EQ(local, c.expected) << c.seconds;
  }
  // Inside the range nothing changes.
  DirEntry entry;
  entry.MTimeSec = 1700000000;
  EXPECT_EQ(entry.ModifiedLocal(), UnixToLocalDateTime(1700000000));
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

}  // namespace
}  // namespace korvane::platform

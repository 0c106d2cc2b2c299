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

// A path that holds a NUL byte names something else to the system (the text
// before the NUL): every operation refuses it and leaves that other file alone.
TEST(FileSystemPosix, PathWithANulByteIsRefused) {
  testkit::TempDir dir;
  const std::string nul(1, '\0');
  const std::string cut = dir.file("V");  // what the system would see
  const std::string path = cut + nul + "x";
  const std::string other = dir.file("other");
  testkit::WriteText(other, "other");
  const std::string shown = cut + "\\0x";
  const struct {
    const char* name;
    std::function<bool()> op;  // the operation's answer; true also when it throws
  } answers[] = {
      {"FileExists", [&] { return FileExists(path); }},
      {"DirectoryExists", [&] { return DirectoryExists(dir.path() + nul + "x"); }},
      {"DeleteFile", [&] { return DeleteFile(path); }},
      {"RenameFile from", [&] { return RenameFile(path, dir.file("renamed")); }},
      {"RenameFile to", [&] { return RenameFile(other, cut + "2" + nul + "x"); }},
      {"ReplaceFile to", [&] { return ReplaceFile(other, path); }},
      {"ReplaceFile from", [&] { return ReplaceFile(path, other); }},
      {"CreateDirectories", [&] { return CreateDirectories(dir.file("D") + nul + "x"); }},
      {"ReadFile",
       [&] {
         std::string bytes;
         return ReadFile(path, bytes);
       }},
      {"GetFileDate",
       [&] {
         TDateTime t;
         return GetFileDate(path, t);
       }},
      {"SetFileDate", [&] { return SetFileDate(path, TDateTime(1000.0)); }},
      {"ScanDirectory",
       [&] {
         return ScanDirectory(
             dir.path() + nul + "x", [](std::string_view) { return true; }, [](const DirEntry&) {});
       }},
  };
  for (const auto& c : answers) {
    SCOPED_TRACE(c.name);
    testkit::WriteText(cut, "keep");
    EXPECT_FALSE(c.op());
    EXPECT_EQ(testkit::ReadText(cut), "keep");
    EXPECT_EQ(testkit::ReadText(other), "other");
    EXPECT_FALSE(testkit::Exists(dir.file("renamed")));
    EXPECT_FALSE(testkit::Exists(cut + "2"));
    EXPECT_FALSE(testkit::Exists(dir.file("D")));
  }
  // The writing operations raise, naming the file with its NUL made visible.
  const struct {
    const char* name;
    std::function<void()> op;
  } writers[] = {
      {"WriteFile", [&] { WriteFile(path, "new"); }},
      {"WriteNewFile", [&] { WriteNewFile(path, "new"); }},
      {"AppendFile", [&] { AppendFile(path, "new"); }},
  };
  for (const auto& c : writers) {
    SCOPED_TRACE(c.name);
    testkit::WriteText(cut, "keep");
    try {
      c.op();
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), "Caractère NUL refusé dans le nom de fichier " + shown);
    }
    EXPECT_EQ(testkit::ReadText(cut), "keep");
  }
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

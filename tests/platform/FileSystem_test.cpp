// The file system's contract, the same on every platform (what only one
// platform has: FileSystemPosix_test.cpp, FileSystemWin32_test.cpp).
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>

#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"
#include "platform/LocalTime.h"

namespace korvane::platform {
namespace {

// File times beyond what a date-time can hold give the nearest end of its range,
// so a scan orders such a file as the newest or the oldest there can be.
TEST(FileSystem, FileTimesOutsideTheDateRangeGiveItsNearestEnd) {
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

// A path that holds a NUL byte names something else to the system (the text
// before the NUL): every operation refuses it and leaves that other file alone.
TEST(FileSystem, PathWithANulByteIsRefused) {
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
      {"ReplaceFile to", [&] { return ReplaceFile(other, path).Ok(); }},
      {"ReplaceFile from", [&] { return ReplaceFile(path, other).Ok(); }},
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
  // ReplaceFile gives the same reason, with no system code: the layer refused.
  const Outcome refused = ReplaceFile(other, path);
  EXPECT_EQ(refused.Reason(), "Caractère NUL refusé dans le nom de fichier " + shown);
  EXPECT_EQ(refused.SystemCode(), 0);
}

// Renaming never takes a name that is taken; replacing does, in one step.
TEST(FileSystem, RenameKeepsAnExistingTargetAndReplaceTakesIt) {
  testkit::TempDir dir;
  const std::string a = dir.file("a"), b = dir.file("b"), c = dir.file("c");
  testkit::WriteText(a, "A");
  testkit::WriteText(b, "B");
  EXPECT_FALSE(RenameFile(a, b));
  EXPECT_EQ(testkit::ReadText(b), "B");
  EXPECT_TRUE(RenameFile(a, c));
  EXPECT_FALSE(FileExists(a));
  EXPECT_EQ(testkit::ReadText(c), "A");
  const Outcome replaced = ReplaceFile(c, b);
  EXPECT_TRUE(replaced.Ok());
  EXPECT_EQ(testkit::ReadText(b), "A");
  EXPECT_FALSE(FileExists(c));
  EXPECT_EQ(replaced.Reason(), "");
  EXPECT_EQ(replaced.SystemCode(), 0);
  // A source that is not there: a failure, with the system's reason and code.
  const Outcome missing = ReplaceFile(c, b);
  EXPECT_FALSE(missing.Ok());
  EXPECT_FALSE(missing.Reason().empty());
  EXPECT_NE(missing.SystemCode(), 0);
  EXPECT_EQ(testkit::ReadText(b), "A");
}

TEST(FileSystem, FilesDirectoriesAndTheirCreation) {
  testkit::TempDir dir;
  const std::string deep = dir.file("x") + testkit::Sep() + "y" + testkit::Sep() + "z";
  EXPECT_FALSE(DirectoryExists(deep));
  EXPECT_TRUE(CreateDirectories(deep));
  EXPECT_TRUE(CreateDirectories(deep));  // already there
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_FALSE(FileExists(deep));
  const std::string file = deep + testkit::Sep() + "f.txt";
  WriteFile(file, "one");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_FALSE(CreateDirectories(file + testkit::Sep() + "under"));  // a file is in the way
  AppendFile(file, " two");
  AppendFile(dir.file("new.log"), "created");
  std::string bytes;
  EXPECT_TRUE(ReadFile(file, bytes));
  EXPECT_EQ(bytes, "one two");
  EXPECT_TRUE(ReadFile(dir.file("new.log"), bytes));
  EXPECT_EQ(bytes, "created");
  WriteFile(file, "");
  EXPECT_TRUE(ReadFile(file, bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(ReadFile(deep, bytes));  // a directory is not read
  EXPECT_FALSE(ReadFile(dir.file("absent"), bytes));
  EXPECT_TRUE(DeleteFile(file));
  EXPECT_FALSE(DeleteFile(file));
  EXPECT_THROW(WriteFile(dir.file("absent") + testkit::Sep() + "f", "x"), EInOutError);
  EXPECT_THROW(AppendFile(dir.file("absent") + testkit::Sep() + "f", "x"), EInOutError);
}

// An append that runs out of room part-way (a file size limit here, a full
// disk alike, which write what fits) is taken back: the file ends where it
// ended, never inside the bytes of the failed append.
TEST(FileSystem, AnAppendThatFailsPartWayIsTakenBack) {
  if (const std::string why = testkit::NoFileSizeLimitReason(); !why.empty()) GTEST_SKIP() << why;
  testkit::TempDir dir;
  const std::string file = dir.file("k.log");
  WriteFile(file, "whole line\r\n");
  const int status = testkit::InChildWithFileSizeLimit(20, [&] {
    try {
      AppendFile(file, "a line that does not fit\r\n");
    } catch (const EInOutError&) {
      return 0;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
  std::string bytes;
  EXPECT_TRUE(ReadFile(file, bytes));
  EXPECT_EQ(bytes, "whole line\r\n");
}

// A file of the agent's own making never writes through what stood at its
// name: a second name of another file keeps that file as it was.
TEST(FileSystem, WriteNewFileTakesTheNameAwayFromWhatStoodThere) {
  testkit::TempDir dir;
  const std::string outside = dir.file("outside"), name = dir.file("status.tmp");
  testkit::WriteText(outside, "untouched");
  std::error_code ec;
  std::filesystem::create_hard_link(outside, name, ec);
  ASSERT_FALSE(ec) << ec.message();
  WriteNewFile(name, "new");
  EXPECT_EQ(testkit::ReadText(name), "new");
  EXPECT_EQ(testkit::ReadText(outside), "untouched");
  WriteNewFile(name, "newer");  // a file of ours at the name
  EXPECT_EQ(testkit::ReadText(name), "newer");
  EXPECT_THROW(WriteNewFile(dir.file("absent") + testkit::Sep() + "f", "x"), EInOutError);
}

// Dates are set and read in local time, to the second.
TEST(FileSystem, FileDatesRoundTripInLocalTime) {
  testkit::TempDir dir;
  const std::string file = dir.file("f");
  testkit::WriteText(file, "x");
  for (const TDateTime date :
       {EncodeDateTime({2010, 1, 1, 0, 1, 0, 0}), EncodeDateTime({2024, 7, 15, 13, 45, 59, 0}),
        EncodeDateTime({1999, 12, 31, 23, 59, 58, 0})}) {
    ASSERT_TRUE(SetFileDate(file, date));
    TDateTime read;
    ASSERT_TRUE(GetFileDate(file, read));
    EXPECT_EQ(DateTimeToStr(read), DateTimeToStr(date));
  }
  TDateTime unchanged(5.0);
  EXPECT_FALSE(GetFileDate(dir.file("absent"), unchanged));
  EXPECT_EQ(unchanged, TDateTime(5.0));
  EXPECT_FALSE(SetFileDate(dir.file("absent"), TDateTime(40000.0)));
}

// A scan sees the regular files that are not hidden and that the filter
// wants, with their sizes and dates when asked; directories never.
TEST(FileSystem, ScanDirectoryVisitsVisibleRegularFiles) {
  testkit::TempDir dir;
  testkit::WriteText(dir.file("a.log"), "12345");
  testkit::WriteText(dir.file("b.txt"), "1");
  testkit::WriteText(dir.file("c.log"), "");
  testkit::WriteHiddenFile(dir.path(), "hidden.log", "x");
  ASSERT_TRUE(CreateDirectories(dir.file("sub.log")));
  const TDateTime date = EncodeDateTime({2023, 5, 6, 7, 8, 9, 0});
  ASSERT_TRUE(SetFileDate(dir.file("a.log"), date));
  for (const bool attributes : {true, false}) {
    SCOPED_TRACE(attributes);
    std::map<std::string, DirEntry> seen;
    size_t asked = 0;
    ASSERT_TRUE(ScanDirectory(
        dir.path(),
        [&](std::string_view name) {
          ++asked;
          return name.size() > 4 && name.substr(name.size() - 4) == ".log";
        },
        [&](const DirEntry& e) { seen[std::string(e.Name)] = e; }, attributes));
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_TRUE(seen.count("a.log") && seen.count("c.log"));
    EXPECT_EQ(asked, 3u);  // a.log, b.txt, c.log: hidden files and directories are not offered
    if (attributes) {
      EXPECT_EQ(seen["a.log"].Size, 5u);
      EXPECT_EQ(DateTimeToStr(seen["a.log"].ModifiedLocal()), DateTimeToStr(date));
    } else {
      EXPECT_EQ(seen["a.log"].Size, 0u);
      EXPECT_EQ(seen["a.log"].MTimeSec, 0);
    }
  }
  EXPECT_FALSE(ScanDirectory(
      dir.file("absent"), [](std::string_view) { return true; }, [](const DirEntry&) {}));
}

// The running program is a file that exists, named by a full path.
TEST(FileSystem, ExecutablePathNamesThisProgram) {
  const std::string exe = ExecutablePath();
  EXPECT_TRUE(FileExists(exe)) << exe;
  EXPECT_NE(exe.find("test_platform"), std::string::npos) << exe;
  EXPECT_NE(exe.find(kPathDelim), std::string::npos) << exe;
}

}  // namespace
}  // namespace korvane::platform

// File checks on what only a POSIX system has: tmpfs, which keeps file times
// past year 9999, and the process's open descriptors in /proc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/Win1252.h"
#include "checks/files/FileChecksFixture.h"

namespace korvane {
namespace {

// A scratch directory on tmpfs, which stores any 64-bit file time; the usual
// disk file systems clamp a date past year 9999 to their own limit.
class WideTimeDir {
 public:
  WideTimeDir() {
    std::string templ = "/dev/shm/korvane-test-XXXXXX";
    if (::mkdtemp(templ.data())) path_ = templ;
  }
  ~WideTimeDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets a file's modification time in Unix seconds; false when the file system
// does not keep it as given.
bool SetUnixMTime(const std::string& path, int64_t seconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  struct stat st {};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 && ::stat(path.c_str(), &st) == 0 &&
         st.st_mtim.tv_sec == seconds;
}

size_t OpenDescriptors() {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    n += !entry.path().empty();
  return n;
}

// A file dated past year 9999 is the newest file there can be: it is counted
// as such, its age is 0, and no check fails or leaves a directory open.
TEST_F(FileChecksTest, FileDatedPastYear9999IsTheNewestAndNothingLeaks) {
  WideTimeDir wide;
  ASSERT_FALSE(wide.path().empty()) << "no tmpfs at /dev/shm";
  const std::string old = wide.file("old.log");
  const std::string future = wide.file("future.log");
  platform::WriteFile(old, "x");
  ASSERT_TRUE(platform::SetFileDate(old, clock.Now() - 2.0 / 24));
  platform::WriteFile(future, "xx");
  ASSERT_TRUE(SetUnixMTime(future, 253402300800 + 400LL * 86400));  // 10001-02-04
  const struct {
    const char* attrs;
    const char* count;
  } cases[] = {
      {"", "2"},
      {R"(MinMinutesOlderThanNow="60")", "1"},  // the future file is younger than an hour
      {R"(MaxMinutesOlderThanNow="60")", "1"},  // only the old one is older
  };
  const std::string futureAge =
      "&green FILE DATE TIME DELAY: LOGS: " + UpperCase(future) + ": 0 MINUTES LIMITS: Y[10] R[20]";
  // Fifty ticks of three counts, an age and a size: a check that failed would
  // leave its directory open each time.
  int failures = 0;
  std::string failure;
  const size_t before = OpenDescriptors();
  for (int tick = 0; tick < 50; ++tick) {
    try {
      for (const auto& c : cases) {
        const std::string line = Count(wide.path() + "/*.log", c.attrs);
        EXPECT_EQ(line.substr(line.rfind(":  ") + 3), std::string(c.count) + " LIMITS: Y[10] R[20]")
            << c.attrs;
      }
      EXPECT_EQ(Age(future), futureAge);
      EXPECT_EQ(Size(wide.path() + "/*.log"), "&green FILE(S) SIZE: " + UpperCase(wide.path()) +
                                                  "/*.LOG: 0 KO LIMITS: Y[10] R[20]");
    } catch (const std::exception& e) {
      ++failures;
      failure = e.what();
    }
  }
  EXPECT_EQ(failures, 0) << failure;
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace korvane

// The ground of the file check tests: real files in a scratch directory,
// dated against a fake clock, and the checks run on inline Test elements.
#pragma once

#include <string>

#include "base/DateTime.h"
#include "checks/CheckFixture.h"
#include "checks/files/FileChecks.h"
#include "fakes/FakeClock.h"
#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"
#include "platform/FileSystem.h"

namespace korvane {

// Real files in a scratch directory, dated against a fake clock.
class FileChecksTest : public testkit::CheckFixture {
 protected:
  FileChecksTest() : clock(StrToDateTime("2024-12-18 12:00")), scoped(clock) {}

  // A file of `size` bytes last written `secondsAgo` before the clock's time.
  std::string MakeFile(const std::string& name, size_t size, double secondsAgo = 0) {
    const std::string path = tmp.file(name);
    platform::WriteFile(path, std::string(size, 'x'));  // names are the agent's single bytes
    EXPECT_TRUE(platform::SetFileDate(path, clock.Now() - secondsAgo / 86400.0)) << path;
    return path;
  }
  // The same, hidden as the system hides files (a name beginning with "." on
  // POSIX, the hidden attribute on Windows).
  std::string MakeHiddenFile(const std::string& name, size_t size, double secondsAgo = 0) {
    const std::string path = testkit::WriteHiddenFile(tmp.path(), name, std::string(size, 'x'));
    EXPECT_TRUE(platform::SetFileDate(path, clock.Now() - secondsAgo / 86400.0)) << path;
    return path;
  }
  void MakeDir(const std::string& name) {
    ASSERT_TRUE(platform::CreateDirectories(tmp.file(name)));
  }

  // A Test element with a Path (and its attributes) or a Filename.
  pugi::xml_node PathTest(const std::string& path, const std::string& pathAttrs = "",
                          const std::string& testAttrs = "") {
    return Parse(R"(<Test Description="Logs" )" + testAttrs + "><Path " + pathAttrs + ">" + path +
                 "</Path></Test>");
  }

  std::string Count(const std::string& path, const std::string& pathAttrs = "") {
    std::string result;
    fCheck_Nb_Files_Folder(form, PathTest(path, pathAttrs), " TOTAL FILE(S): Logs: ", result);
    return result;
  }
  std::string Size(const std::string& path) {
    std::string result;
    fCheck_File_Size(form, PathTest(path, "", R"(PerfData="taille.rrd")"), " ignored ", result);
    return result;
  }
  std::string Age(const std::string& file, const std::string& notFoundIsError = "1") {
    std::string result;
    fCheck_File_Date_Time(form,
                          Parse(R"(<Test Description="Logs" PerfData="age.rrd"><Filename>)" + file +
                                "</Filename><FileNotFoundIsError>" + notFoundIsError +
                                "</FileNotFoundIsError></Test>"),
                          " FILE DATE TIME DELAY: Logs: ", result);
    return result;
  }

  testkit::TempDir tmp;
  platform::FakeClock clock;
  platform::ScopedClock scoped;
};

}  // namespace korvane

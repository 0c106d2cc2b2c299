/*
 * Tests for three file checks: counting the files that match a mask, adding up their sizes, and
 * measuring one file's age. Each test creates real files in a scratch directory, sets their dates
 * against a fake clock, wraps a path in an inline Test element and calls the check routine. It
 * then compares the result line, the log lines the recorder collects at levels 5 and 200, and the
 * performance data left in the run. The fixture's limits, yellow at 10 and red at 20, grade every
 * value.
 */
#include "checks/FileChecks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "CheckFixture.h"
#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "fakes/FakeClock.h"
#include "fakes/TestKit.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace korvane {
namespace {

using testkit::ScopedRecorder;

// Real files in a scratch directory, dated against a fake clock.
class FileChecksTest : public testkit::CheckFixture {
 protected:
  // ScopedClock installs the fake clock while the fixture lives, so every check reads the same
  // fixed now; clock is declared before scoped, so it is built first.
  FileChecksTest() : clock(StrToDateTime("2024-12-18 12:00")), scoped(clock) {}

  // A file of `size` bytes last written `secondsAgo` before the clock's time.
  std::string MakeFile(const std::string& name, size_t size, double secondsAgo = 0) {
    const std::string path = tmp.file(name);
    platform::WriteFile(path, std::string(size, 'x'));  // names are the agent's single bytes
    // File dates are in days, so seconds are divided by 86400: 90 seconds ago is now − 0.00104.
    EXPECT_TRUE(platform::SetFileDate(path, clock.Now() - secondsAgo / 86400.0)) << path;
    return path;
  }
  void MakeDir(const std::string& name) {
    ASSERT_TRUE(platform::CreateDirectories(tmp.file(name)));
  }

  // A Test element with a Path (and its attributes) or a Filename.
  pugi::xml_node PathTest(const std::string& path, const std::string& pathAttrs = "",
                          const std::string& testAttrs = "") {
    // testAttrs is placed on the Test element and pathAttrs on the Path element, each as raw
    // attribute text.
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

// --- Type 10 -------------------------------------------------------------------

TEST_F(FileChecksTest, CountsVisibleRegularFilesMatchingTheMask) {
  // app?.log wants exactly one character after "app", so app10.log and other.txt fall out; é
  // counts as one character and LOG matches without regard to case, which leaves three.
  for (const char* name : {"app1.log", "app2.LOG", "appé.log", "app10.log", "other.txt"})
    MakeFile(name, 10);
  MakeFile(".app3.log", 10);  // hidden
  MakeDir("app4.log");        // a directory
  const std::string path = tmp.path() + "/app?.log";
  ScopedRecorder rec;
  std::string result;
  // The label argument does not appear in the result: the line is built from the check's own text,
  // the upper-cased description and the path.
  fCheck_Nb_Files_Folder(form, PathTest(path, "", R"(PerfData="attente.cnt")"), " ignored ",
                         result);
  EXPECT_EQ(result, "&green TOTAL FILE(S): LOGS->" + UpperCase(path) + ":  3 LIMITS: Y[10] R[20]");
  EXPECT_EQ(rec->AtLevel(200),
            (std::vector<std::string>{
                "fCheck_Nb_Files_Folder: Begin", "fCheck_Nb_Files_Folder: " + path,
                "fCheck_Nb_Files_Folder:NbFichiers=3", "fCheck_Nb_Files_Folder: End"}));
  EXPECT_EQ(form.ListBoxPerfData.Items(), std::vector<std::string>{"attente.cnt=3"});
}

TEST_F(FileChecksTest, MasksAndSeparators) {
  for (const char* name : {"a.log", "b.LOG", "README", "c.log.old", "Données.csv"})
    MakeFile(name, 1);
  // "*" and "*.*" both take all five names, README included, so a dot is not required; a backslash
  // works as a separator like '/', and names compare without regard to case.
  const std::pair<std::string, std::string> cases[] = {
      {"/*.log", "2"},  {"/*.*", "5"},    {"/*", "5"},         {"/?.LOG", "2"},
      {"/*.log*", "3"}, {"\\*.log", "2"}, {"/DONNÉES.*", "1"}, {"/readme", "1"},
  };
  for (const auto& [mask, count] : cases) {
    const std::string line = Count(tmp.path() + mask);
    EXPECT_EQ(line.substr(line.rfind(":  ") + 3), count + " LIMITS: Y[10] R[20]") << mask;
  }
}

TEST_F(FileChecksTest, AgeWindowExcludesBothEnds) {
  // Files are dated 5 to 120 minutes before now, which puts files just inside and just outside
  // each bound.
  for (int minutes : {5, 10, 11, 30, 59, 60, 61, 120})
    MakeFile("f" + std::to_string(minutes) + ".log", 1, minutes * 60.0);
  struct Case {
    const char* attrs;
    const char* count;
  };
  // Max sets the age a file must exceed and Min the age it must stay under, both strictly: 10 and
  // 60 keep only 11, 30 and 59; swapped or equal bounds keep nothing.
  const Case cases[] = {
      {R"(MaxMinutesOlderThanNow="10" MinMinutesOlderThanNow="60")", "3"},
      {R"(MaxMinutesOlderThanNow="10")", "6"},
      {R"(MinMinutesOlderThanNow="60")", "5"},
      {R"(MaxMinutesOlderThanNow="60" MinMinutesOlderThanNow="10")", "0"},
      {R"(MaxMinutesOlderThanNow="30" MinMinutesOlderThanNow="30")", "0"},
  };
  for (const Case& c : cases) {
    ScopedRecorder rec;
    const std::string line = Count(tmp.path() + "/*.log", c.attrs);
    EXPECT_EQ(line.substr(line.rfind(":  ") + 3), std::string(c.count) + " LIMITS: Y[10] R[20]")
        << c.attrs;
    EXPECT_TRUE(rec->AtLevel(5).empty());
    // Files were found, only none in the window: that is not an empty directory.
    EXPECT_FALSE(rec->Contains("fCheck_Nb_Files_Folder:Répertoire vide:" + tmp.path()));
  }
  // A non-numeric bound gets no default: the conversion error reaches the caller.
  EXPECT_THROW(Count(tmp.path() + "/*.log", R"(MaxMinutesOlderThanNow="dix")"), EConvertError);
}

TEST_F(FileChecksTest, MissingDirectoryIsRedWithOneError) {
  const std::string dir = tmp.path() + "/absent";
  const std::string path = dir + "/*.log";
  ScopedRecorder rec;
  std::string result;
  fCheck_Nb_Files_Folder(form, PathTest(path, "", R"(PerfData="n.cnt")"), " x ", result);
  // A missing directory is red, logs one level-5 error, ends the level-200 trace after the path
  // line and records no performance data.
  EXPECT_EQ(result, "&red TOTAL FILE(S): LOGS->" + UpperCase(path) +
                        ": RÉPERTOIRE INEXISTANT:" + UpperCase(dir));
  EXPECT_EQ(rec->AtLevel(5),
            std::vector<std::string>{"fCheck_Nb_Files_Folder:Répertoire inexistant:" + dir});
  EXPECT_EQ(rec->AtLevel(200), (std::vector<std::string>{"fCheck_Nb_Files_Folder: Begin",
                                                         "fCheck_Nb_Files_Folder: " + path}));
  EXPECT_TRUE(form.ListBoxPerfData.Empty());

  // No directory part at all: nowhere to look, the same red line with nothing after the colon.
  EXPECT_EQ(Count("app.log"), "&red TOTAL FILE(S): LOGS->APP.LOG: RÉPERTOIRE INEXISTANT:");
}

TEST_F(FileChecksTest, EmptyDirectoryMeasuresZero) {
  MakeDir("sub");
  MakeFile(".hidden.log", 1);
  // Whether the mask matches only a hidden file or names a directory that is empty, the count is 0
  // and the empty-directory message is logged.
  for (const std::string mask : {"/*.log", "/sub"}) {  // a directory named without wildcard
    ScopedRecorder rec;
    EXPECT_EQ(
        Count(tmp.path() + mask),
        "&green TOTAL FILE(S): LOGS->" + UpperCase(tmp.path() + mask) + ":  0 LIMITS: Y[10] R[20]");
    EXPECT_TRUE(rec->Contains("fCheck_Nb_Files_Folder:Répertoire vide:" + tmp.path()));
    EXPECT_EQ(rec->AtLevel(200).size(), 5u);
  }
  form.LimitYellow = form.LimitRed = 0;  // the fallback limits grade 0 as red
  EXPECT_EQ(Count(tmp.path() + "/*.log").substr(0, 5), "&red ");
}

TEST_F(FileChecksTest, PathIsRequired) {
  std::string result;
  for (const char* xml :
       {R"(<Test Description="d"/>)", R"(<Test Description="d"><Path/></Test>)"}) {
    // A missing or empty Path element is an XML document error, not a red result.
    EXPECT_THROW(fCheck_Nb_Files_Folder(form, Parse(xml), " x ", result), EXMLDocError);
    EXPECT_THROW(fCheck_File_Size(form, Parse(xml), " x ", result), EXMLDocError);
  }
}

// A scratch directory on tmpfs, which stores any 64-bit file time; the usual
// disk file systems clamp a date past year 9999 to their own limit.
class WideTimeDir {
 public:
  WideTimeDir() {
    std::string templ = "/dev/shm/korvane-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place; if it fails, path_ stays empty, which the test checks
    // before using it.
    if (::mkdtemp(templ.data())) path_ = templ;
  }
  ~WideTimeDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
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
  // UTIME_OMIT leaves the access time as it is; only the modification time is set, to whole
  // seconds.
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  struct stat st {};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 && ::stat(path.c_str(), &st) == 0 &&
         st.st_mtim.tv_sec == seconds;
}

size_t OpenDescriptors() {
  size_t n = 0;
  // Each entry of /proc/self/fd is one open descriptor, the iterator's own included, so counts are
  // only compared with each other.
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
  // 253402300800 is the first second after year 9999, the first value the Unix conversion refuses;
  // 400 more days take the date well past it.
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
  // Counting before and after fifty ticks makes a directory handle left open on any path show as a
  // difference.
  const size_t before = OpenDescriptors();
  for (int tick = 0; tick < 50; ++tick) {
    // Exceptions are caught per tick, so a failing tick is counted and its message kept without
    // ending the loop.
    try {
      for (const auto& c : cases) {
        const std::string line = Count(wide.path() + "/*.log", c.attrs);
        EXPECT_EQ(line.substr(line.rfind(":  ") + 3), std::string(c.count) + " LIMITS: Y[10] R[20]")
            << c.attrs;
      }
      EXPECT_EQ(Age(future), futureAge);
      // The two files hold 1 and 2 bytes, 3 in all, which is 0 in thousands.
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

// --- Type 20 -------------------------------------------------------------------

TEST_F(FileChecksTest, SizeAddsMatchingFilesInThousands) {
  MakeFile("a.dat", 999);
  MakeFile("b.dat", 1000);
  MakeFile(".c.dat", 5000);
  MakeFile("d.txt", 5000);
  MakeDir("e.dat");
  const std::string path = tmp.path() + "/*.dat";
  ScopedRecorder rec;
  // 999 + 1000 = 1999 bytes shows as 1 KO: the sum is cut to whole thousands, and the hidden file,
  // the .txt file and the directory add nothing.
  EXPECT_EQ(Size(path), "&green FILE(S) SIZE: " + UpperCase(path) + ": 1 KO LIMITS: Y[10] R[20]");
  EXPECT_EQ(rec->AtLevel(200), std::vector<std::string>{"fCheck_File_Size: " + path});
  EXPECT_EQ(form.ListBoxPerfData.Items(), std::vector<std::string>{"taille.rrd=1"});

  // 23001 more bytes bring the sum to exactly 25000, which is 25 KO and past the red limit of 20.
  MakeFile("big.dat", 25000 - 1999);
  EXPECT_EQ(Size(path), "&red FILE(S) SIZE: " + UpperCase(path) + ": 25 KO LIMITS: Y[10] R[20]");
}

TEST_F(FileChecksTest, SizeOfMissingOrEmptyDirectory) {
  const std::string dir = tmp.path() + "/absent";
  {
    ScopedRecorder rec;
    // The mask keeps its backslash as written in the result, while the directory part before it is
    // reported as missing.
    EXPECT_EQ(Size(dir + "\\*.dat"), "&red FILE(S) SIZE: " + UpperCase(dir) +
                                         "\\*.DAT: RÉPERTOIRE INEXISTANT:" + UpperCase(dir));
    EXPECT_EQ(rec->AtLevel(5),
              std::vector<std::string>{"fCheck_File_Size:Répertoire inexistant:" + dir});
    EXPECT_TRUE(form.ListBoxPerfData.Empty());
  }
  ScopedRecorder rec;
  EXPECT_EQ(Size(tmp.path() + "/*.dat"),
            "&green FILE(S) SIZE: " + UpperCase(tmp.path()) + "/*.DAT: 0 KO LIMITS: Y[10] R[20]");
  EXPECT_TRUE(rec->Contains("fCheck_File_Size:Répertoire vide:" + tmp.path()));
  EXPECT_EQ(form.ListBoxPerfData.Items(), std::vector<std::string>{"taille.rrd=0"});
}

// --- Type 15 -------------------------------------------------------------------

TEST_F(FileChecksTest, FileAgeInRoundedMinutes) {
  // The rows at 7.5 and 6.5 minutes fix how halves round (to 8 and to 6), and files dated in the
  // future show an age of 0.
  const std::pair<double, const char*> cases[] = {
      {7 * 60, "&green FILE DATE TIME DELAY: LOGS: %: 7 MINUTES LIMITS: Y[10] R[20]"},
      {7 * 60 + 30, "&green FILE DATE TIME DELAY: LOGS: %: 8 MINUTES LIMITS: Y[10] R[20]"},
      {6 * 60 + 30, "&green FILE DATE TIME DELAY: LOGS: %: 6 MINUTES LIMITS: Y[10] R[20]"},
      {6 * 60 + 31, "&green FILE DATE TIME DELAY: LOGS: %: 7 MINUTES LIMITS: Y[10] R[20]"},
      {-30, "&green FILE DATE TIME DELAY: LOGS: %: 0 MINUTES LIMITS: Y[10] R[20]"},
      {-300, "&green FILE DATE TIME DELAY: LOGS: %: 0 MINUTES LIMITS: Y[10] R[20]"},
      {15 * 60, "&yellow FILE DATE TIME DELAY: LOGS: %: 15 MINUTES LIMITS: Y[10] R[20]"},
      {25 * 60, "&red FILE DATE TIME DELAY: LOGS: %: 25 MINUTES LIMITS: Y[10] R[20]"},
  };
  for (const auto& [secondsAgo, pattern] : cases) {
    // Each row rewrites the same file with a new date, so nothing from an earlier row is left.
    const std::string file = MakeFile("a.log", 1, secondsAgo);
    std::string expected = pattern;
    expected.replace(expected.find('%'), 1, UpperCase(file));
    ScopedRecorder rec;
    EXPECT_EQ(Age(file), expected) << secondsAgo;
    EXPECT_EQ(rec->AtLevel(200), (std::vector<std::string>{"fCheck_File_Date_Time: Begin",
                                                           "fCheck_File_Date_Time: " + file,
                                                           "fCheck_File_Date_Time: End"}));
  }
  EXPECT_TRUE(form.ListBoxPerfData.Empty());  // this check records no performance data
}

TEST_F(FileChecksTest, MissingFileIsRedOrClearAndNeverForced) {
  MakeDir("dir.log");
  // ForceGreen and a failed pre-test are both set, so the results show that neither one changes
  // the colour of a missing file.
  form.ForceGreen = true;
  form.PreTestPassed = false;
  // A directory with the file's name counts as no file.
  for (const std::string name : {"absent.log", "dir.log"}) {
    const std::string file = tmp.file(name);
    const std::string tail =
        " FILE DATE TIME DELAY: LOGS: " + UpperCase(file) + ": FICHIER INTROUVABLE.";
    ScopedRecorder rec;
    EXPECT_EQ(Age(file, "1"), "&red" + tail);
    EXPECT_EQ(Age(file, "0"), "&clear" + tail);
    // Any value other than 0, a negative one too, makes a missing file red; only 0 gives clear.
    EXPECT_EQ(Age(file, "-3"), "&red" + tail);
    EXPECT_TRUE(rec->Contains("fCheck_File_Date_Time: End"));
  }
}

TEST_F(FileChecksTest, FileNotFoundIsErrorMustBeAnInteger) {
  const std::string file = MakeFile("a.log", 1);
  std::string result;
  // FileNotFoundIsError must be present and hold a whole number: empty text, a word or a missing
  // element raise EConvertError, while a missing Filename is an XML document error.
  EXPECT_THROW(Age(file, ""), EConvertError);
  EXPECT_THROW(Age(file, "oui"), EConvertError);
  EXPECT_THROW(fCheck_File_Date_Time(
                   form, Parse("<Test Description=\"d\"><Filename>" + file + "</Filename></Test>"),
                   " x ", result),
               EConvertError);
  EXPECT_THROW(
      fCheck_File_Date_Time(
          form,
          Parse(R"(<Test Description="d"><FileNotFoundIsError>1</FileNotFoundIsError></Test>)"),
          " x ", result),
      EXMLDocError);
}

}  // namespace
}  // namespace korvane

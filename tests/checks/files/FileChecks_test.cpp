/*
 * Exercises three file checks against files the fixture creates in a scratch directory: a count of
 * files matching a mask, a total size in thousands of bytes, and one file's age in minutes. Each
 * test runs a check directly or through the fixture's Count, Size or Age wrappers. It then
 * compares the coloured result line, the recorder's log lines by level and the performance list
 * box. The expected lines grade against yellow 10 and red 20 and upper-case the path, and hidden
 * files and directories never count.
 */
#include "checks/files/FileChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "checks/files/FileChecksFixture.h"
#include "fakes/FakeClock.h"
#include "fakes/TestKit.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace korvane {
namespace {

using testkit::ScopedRecorder;

// --- Type 10 -------------------------------------------------------------------

TEST_F(FileChecksTest, CountsVisibleRegularFilesMatchingTheMask) {
  // Of these only app1.log, app2.LOG and appé.log fit app?.log: case is ignored, ? takes é as one
  // character but not the two of 10, and other.txt has the wrong extension.
  for (const char* name : {"app1.log", "app2.LOG", "appé.log", "app10.log", "other.txt"})
    MakeFile(name, 10);
  // The hidden file and the directory both fit the mask yet must stay out of the count of 3.
  MakeHiddenFile("app3.log", 10);
  MakeDir("app4.log");  // a directory
  const std::string path = tmp.file("app?.log");
  ScopedRecorder rec;
  std::string result;
  // The third argument does not appear in the expected line; what follows LOGS-> is the
  // upper-cased path.
  fCheck_Nb_Files_Folder(form, PathTest(path, "", R"(PerfData="attente.cnt")"), " ignored ",
                         result);
  // 3 is under the yellow limit of 10, hence green; two spaces separate the colon from the count.
  EXPECT_EQ(result, "&green TOTAL FILE(S): LOGS->" + UpperCase(path) + ":  3 LIMITS: Y[10] R[20]");
  // At level 200 the check traces its start, the path, the count and its end, in that order.
  EXPECT_EQ(rec->AtLevel(200),
            (std::vector<std::string>{
                "fCheck_Nb_Files_Folder: Begin", "fCheck_Nb_Files_Folder: " + path,
                "fCheck_Nb_Files_Folder:NbFichiers=3", "fCheck_Nb_Files_Folder: End"}));
  // The count goes to the performance list under the name given by the PerfData attribute.
  EXPECT_EQ(form.ListBoxPerfData.Items(), std::vector<std::string>{"attente.cnt=3"});
}

TEST_F(FileChecksTest, MasksAndSeparators) {
  for (const char* name : {"a.log", "b.LOG", "README", "c.log.old", "Données.csv"})
    MakeFile(name, 1);
  // The platform's separator, and "\\", which is one on every platform.
  const std::string sep(1, platform::kPathDelim);
  // Counts over a.log, b.LOG, README, c.log.old and Données.csv: *.* and * both find all 5, since
  // a dot is not required. *.log* adds c.log.old for 3, and DONNÉES.* finds Données.csv despite
  // the accented capital.
  const std::pair<std::string, std::string> cases[] = {
      {sep + "*.log", "2"},  {sep + "*.*", "5"}, {sep + "*", "5"},         {sep + "?.LOG", "2"},
      {sep + "*.log*", "3"}, {"\\*.log", "2"},   {sep + "DONNÉES.*", "1"}, {sep + "readme", "1"},
  };
  for (const auto& [mask, count] : cases) {
    const std::string line = Count(tmp.path() + mask);
    // Only the text after the last colon and two spaces is compared, so the upper-cased path in
    // front need not be rebuilt.
    EXPECT_EQ(line.substr(line.rfind(":  ") + 3), count + " LIMITS: Y[10] R[20]") << mask;
  }
  // "/" separates on every system too, as Windows itself reads it: a path
  // written wholly or partly with it finds the same files.
  std::string forward = tmp.path();
  // Turns every backslash of the scratch path into a slash, giving a path written wholly with
  // slashes.
  std::replace(forward.begin(), forward.end(), '\\', '/');
  // A slash after the native path, all slashes, and slashes ending in a backslash must each count
  // the same 2 files.
  for (const std::string& path : {tmp.path() + "/*.log", forward + "/*.log", forward + "\\*.log"}) {
    const std::string line = Count(path);
    EXPECT_EQ(line.substr(line.rfind(":  ") + 3), "2 LIMITS: Y[10] R[20]") << path;
  }
}

TEST_F(FileChecksTest, AgeWindowExcludesBothEnds) {
  // File ages are 5, 10, 11, 30, 59, 60, 61 and 120 minutes; the third argument gives the age in
  // seconds.
  for (int minutes : {5, 10, 11, 30, 59, 60, 61, 120})
    MakeFile("f" + std::to_string(minutes) + ".log", 1, minutes * 60.0);
  struct Case {
    const char* attrs;
    const char* count;
  };
  // Both bounds are exclusive: older than Max=10 and younger than Min=60 leaves 11, 30 and 59, so
  // 3. Max=10 alone keeps the six files above 10, and Min=60 alone keeps the five below 60. A
  // reversed or equal pair leaves none.
  const Case cases[] = {
      {R"(MaxMinutesOlderThanNow="10" MinMinutesOlderThanNow="60")", "3"},
      {R"(MaxMinutesOlderThanNow="10")", "6"},
      {R"(MinMinutesOlderThanNow="60")", "5"},
      {R"(MaxMinutesOlderThanNow="60" MinMinutesOlderThanNow="10")", "0"},
      {R"(MaxMinutesOlderThanNow="30" MinMinutesOlderThanNow="30")", "0"},
  };
  for (const Case& c : cases) {
    ScopedRecorder rec;
    const std::string line = Count(tmp.file("*.log"), c.attrs);
    EXPECT_EQ(line.substr(line.rfind(":  ") + 3), std::string(c.count) + " LIMITS: Y[10] R[20]")
        << c.attrs;
    // Leaving files out by age writes nothing at level 5.
    EXPECT_TRUE(rec->AtLevel(5).empty());
    // Files were found, only none in the window: that is not an empty directory.
    EXPECT_FALSE(rec->Contains("fCheck_Nb_Files_Folder:Répertoire vide:" + tmp.path()));
  }
  // A bound that is not an integer raises EConvertError rather than being ignored.
  EXPECT_THROW(Count(tmp.file("*.log"), R"(MaxMinutesOlderThanNow="dix")"), EConvertError);
}

TEST_F(FileChecksTest, MissingDirectoryIsRedWithOneError) {
  const std::string dir = tmp.file("absent");
  const std::string path = dir + platform::kPathDelim + "*.log";
  ScopedRecorder rec;
  std::string result;
  fCheck_Nb_Files_Folder(form, PathTest(path, "", R"(PerfData="n.cnt")"), " x ", result);
  // The line is red and shows the upper-cased missing directory in place of a count, with no
  // limits suffix.
  EXPECT_EQ(result, "&red TOTAL FILE(S): LOGS->" + UpperCase(path) +
                        ": RÉPERTOIRE INEXISTANT:" + UpperCase(dir));
  EXPECT_EQ(rec->AtLevel(5),
            std::vector<std::string>{"fCheck_Nb_Files_Folder:Répertoire inexistant:" + dir});
  // The level-200 trace stops after the path: no count line and no End follow a missing directory.
  EXPECT_EQ(rec->AtLevel(200), (std::vector<std::string>{"fCheck_Nb_Files_Folder: Begin",
                                                         "fCheck_Nb_Files_Folder: " + path}));
  // No performance data is written for a directory that cannot be read.
  EXPECT_TRUE(form.ListBoxPerfData.Empty());

  // No directory part at all: nowhere to look, the same red line with nothing after the colon.
  EXPECT_EQ(Count("app.log"), "&red TOTAL FILE(S): LOGS->APP.LOG: RÉPERTOIRE INEXISTANT:");
}

TEST_F(FileChecksTest, EmptyDirectoryMeasuresZero) {
  MakeDir("sub");
  // The hidden file is the only *.log present and is skipped, so the directory reads as empty.
  MakeHiddenFile("hidden.log", 1);
  // With sub as the mask the searched directory is still the scratch path, whose only match is the
  // directory sub, which is not counted.
  for (const std::string mask : {"*.log", "sub"}) {  // a directory named without wildcard
    ScopedRecorder rec;
    EXPECT_EQ(Count(tmp.file(mask)), "&green TOTAL FILE(S): LOGS->" + UpperCase(tmp.file(mask)) +
                                         ":  0 LIMITS: Y[10] R[20]");
    EXPECT_TRUE(rec->Contains("fCheck_Nb_Files_Folder:Répertoire vide:" + tmp.path()));
    // Five level-200 lines in all, one more than the four of a count that finds files.
    EXPECT_EQ(rec->AtLevel(200).size(), 5u);
  }
  form.LimitYellow = form.LimitRed = 0;  // the fallback limits grade 0 as red
  // Only the colour prefix is compared: with both limits at 0, a count of 0 reaches red.
  EXPECT_EQ(Count(tmp.file("*.log")).substr(0, 5), "&red ");
}

// Both the count and the size check reject a test without a Path element, or with an empty one,
// with EXMLDocError.
TEST_F(FileChecksTest, PathIsRequired) {
  std::string result;
  for (const char* xml :
       {R"(<Test Description="d"/>)", R"(<Test Description="d"><Path/></Test>)"}) {
    EXPECT_THROW(fCheck_Nb_Files_Folder(form, Parse(xml), " x ", result), EXMLDocError);
    EXPECT_THROW(fCheck_File_Size(form, Parse(xml), " x ", result), EXMLDocError);
  }
}

// --- Type 20 -------------------------------------------------------------------

TEST_F(FileChecksTest, SizeAddsMatchingFilesInThousands) {
  // Only a.dat and b.dat count, 1999 bytes in all: the hidden c.dat, the .txt file and the
  // directory e.dat are left out.
  MakeFile("a.dat", 999);
  MakeFile("b.dat", 1000);
  MakeHiddenFile("c.dat", 5000);
  MakeFile("d.txt", 5000);
  MakeDir("e.dat");
  const std::string path = tmp.file("*.dat");
  ScopedRecorder rec;
  // 1999 bytes show as 1 KO, so the total is cut down to whole thousands, not rounded.
  EXPECT_EQ(Size(path), "&green FILE(S) SIZE: " + UpperCase(path) + ": 1 KO LIMITS: Y[10] R[20]");
  // The size check traces a single level-200 line, the path, with no Begin or End.
  EXPECT_EQ(rec->AtLevel(200), std::vector<std::string>{"fCheck_File_Size: " + path});
  EXPECT_EQ(form.ListBoxPerfData.Items(), std::vector<std::string>{"taille.rrd=1"});

  // Adds 23001 bytes for a total of 25000, which is 25 KO, past red 20.
  MakeFile("big.dat", 25000 - 1999);
  EXPECT_EQ(Size(path), "&red FILE(S) SIZE: " + UpperCase(path) + ": 25 KO LIMITS: Y[10] R[20]");
}

TEST_F(FileChecksTest, SizeOfMissingOrEmptyDirectory) {
  const std::string dir = tmp.file("absent");
  {
    ScopedRecorder rec;
    // The backslash form still names the missing directory, which is reported upper-cased after
    // the error text.
    EXPECT_EQ(Size(dir + "\\*.dat"), "&red FILE(S) SIZE: " + UpperCase(dir) +
                                         "\\*.DAT: RÉPERTOIRE INEXISTANT:" + UpperCase(dir));
    EXPECT_EQ(rec->AtLevel(5),
              std::vector<std::string>{"fCheck_File_Size:Répertoire inexistant:" + dir});
    // No performance data when the directory is missing, whereas an empty one below records 0.
    EXPECT_TRUE(form.ListBoxPerfData.Empty());
  }
  ScopedRecorder rec;
  EXPECT_EQ(Size(tmp.file("*.dat")),
            "&green FILE(S) SIZE: " + UpperCase(tmp.file("*.DAT")) + ": 0 KO LIMITS: Y[10] R[20]");
  EXPECT_TRUE(rec->Contains("fCheck_File_Size:Répertoire vide:" + tmp.path()));
  EXPECT_EQ(form.ListBoxPerfData.Items(), std::vector<std::string>{"taille.rrd=0"});
}

// --- Type 15 -------------------------------------------------------------------

TEST_F(FileChecksTest, FileAgeInRoundedMinutes) {
  // Ages round to whole minutes with halves going to the even neighbour: 7 min 30 s gives 8, 6 min
  // 30 s gives 6, 6 min 31 s gives 7. A date 30 s or 5 min in the future reads as 0. 15 is yellow,
  // 25 red.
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
    const std::string file = MakeFile("a.log", 1, secondsAgo);
    std::string expected = pattern;
    // Puts the upper-cased file name where the pattern has %.
    expected.replace(expected.find('%'), 1, UpperCase(file));
    ScopedRecorder rec;
    EXPECT_EQ(Age(file), expected) << secondsAgo;
    // Begin, the file name and End make up the whole level-200 trace.
    EXPECT_EQ(rec->AtLevel(200), (std::vector<std::string>{"fCheck_File_Date_Time: Begin",
                                                           "fCheck_File_Date_Time: " + file,
                                                           "fCheck_File_Date_Time: End"}));
  }
  // A name written with "/" names the same file, as the system reads it.
  std::string forward = MakeFile("b.log", 1, 7 * 60);
  std::replace(forward.begin(), forward.end(), '\\', '/');
  EXPECT_EQ(Age(forward), "&green FILE DATE TIME DELAY: LOGS: " + UpperCase(forward) +
                              ": 7 MINUTES LIMITS: Y[10] R[20]");
  EXPECT_TRUE(form.ListBoxPerfData.Empty());  // this check records no performance data
}

// A missing file and a directory with the file's name both count as not found.
TEST_F(FileChecksTest, MissingFileIsRedOrClearAndNeverForced) {
  MakeDir("dir.log");
  // Setting ForceGreen and clearing PreTestPassed must not change the lines below.
  form.ForceGreen = true;
  form.PreTestPassed = false;
  for (const std::string name : {"absent.log", "dir.log"}) {
    const std::string file = tmp.file(name);
    const std::string tail =
        " FILE DATE TIME DELAY: LOGS: " + UpperCase(file) + ": FICHIER INTROUVABLE.";
    ScopedRecorder rec;
    // FileNotFoundIsError 1 gives red, 0 gives clear, and -3, another non-zero integer, gives red
    // too.
    EXPECT_EQ(Age(file, "1"), "&red" + tail);
    EXPECT_EQ(Age(file, "0"), "&clear" + tail);
    EXPECT_EQ(Age(file, "-3"), "&red" + tail);
    // The trace still reaches End when the file is not found.
    EXPECT_TRUE(rec->Contains("fCheck_File_Date_Time: End"));
  }
}

TEST_F(FileChecksTest, FileNotFoundIsErrorMustBeAnInteger) {
  const std::string file = MakeFile("a.log", 1);
  std::string result;
  // FileNotFoundIsError empty, not an integer, or left out altogether raises EConvertError.
  EXPECT_THROW(Age(file, ""), EConvertError);
  EXPECT_THROW(Age(file, "oui"), EConvertError);
  EXPECT_THROW(fCheck_File_Date_Time(
                   form, Parse("<Test Description=\"d\"><Filename>" + file + "</Filename></Test>"),
                   " x ", result),
               EConvertError);
  // Without a Filename element the check raises EXMLDocError instead.
  EXPECT_THROW(
      fCheck_File_Date_Time(
          form,
          Parse(R"(<Test Description="d"><FileNotFoundIsError>1</FileNotFoundIsError></Test>)"),
          " x ", result),
      EXMLDocError);
}

}  // namespace
}  // namespace korvane

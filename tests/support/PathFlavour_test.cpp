/*
 * Tests resolving a file name against a base directory under Windows and POSIX rules, with the
 * current directory passed in explicitly. Blanks around the name are dropped and "." and ".." are
 * collapsed. An absolute or drive-qualified name overrides the base, and a relative or empty base
 * is resolved against the current directory. Ending at or above a root raises an error that quotes
 * both inputs. The mask split treats both kinds of slash as separators on every system.
 */
#include "support/PathFlavour.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"

namespace korvane {
namespace {

struct PathCase {
  const char* fileName;
  const char* baseDir;
  const char* expected;  // nullptr: raises
};

// Used when the base is relative or empty, and to supply the drive for a root-relative base:
// "\\Root" gives C:\Root.
const char* const kWindowsCurrent = "C:\\Work\\Here";
const char* const kPosixCurrent = "/work/here";

void ExpectCase(const PathCase& c, const std::string& got) {
  EXPECT_EQ(got, c.expected) << "FileName=[" << c.fileName << "] BaseDir=[" << c.baseDir << "]";
}

// Fails the test if the call returns. Otherwise it checks that the message quotes the name and the
// base as written, separated by a comma.
void ExpectRaises(const PathCase& c,
                  std::string (*fn)(const std::string&, const std::string&, const std::string&),
                  const char* current) {
  try {
    const std::string got = fn(c.fileName, c.baseDir, current);
    ADD_FAILURE() << "no error for [" << c.fileName << "] [" << c.baseDir << "], got " << got;
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              std::string("Erreur GetAbsoluteFileName(") + c.fileName + "," + c.baseDir + ")");
  }
}

TEST(WindowsPathTest, ResolvesByTheWindowsRules) {
  // A root-relative name takes the drive of the base, so \Logs on D:\Prog gives D:\Logs. A base
  // written with forward slashes comes out with backslashes.
  const PathCase cases[] = {
      {"  log.txt  ", "C:\\Prog", "C:\\Prog\\log.txt"},
      {".\\.\\log.txt", "C:\\Prog\\", "C:\\Prog\\log.txt"},
      {"..\\log.txt", "C:\\Prog\\Bin\\", "C:\\Prog\\log.txt"},
      {"..\\..\\x.log", "C:\\a\\b\\c\\", "C:\\a\\x.log"},
      {"\\Logs\\a.log", "D:\\Prog\\", "D:\\Logs\\a.log"},
      {"", "C:\\Prog", "C:\\Prog\\"},
      {"E:\\x.log", "C:\\Prog\\", "E:\\x.log"},
      {"\\\\srv\\share\\x.log", "C:\\Prog\\", "\\\\srv\\share\\x.log"},
      {"Log\\a.log", "\\\\srv\\share\\dir", "\\\\srv\\share\\dir\\Log\\a.log"},
      {"..\\x.log", "\\\\srv\\share\\", "\\\\srv\\x.log"},
      {"a.log", "C:\\Prog\\.\\Bin\\..\\Etc", "C:\\Prog\\Etc\\a.log"},
      {"a.log", "C:/Prog/Bin", "C:\\Prog\\Bin\\a.log"},
      {"a.log", "Sub", "C:\\Work\\Here\\Sub\\a.log"},
      {"a.log", "\\Root", "C:\\Root\\a.log"},
      {"a.log", "", "C:\\Work\\Here\\a.log"},
  };
  for (const auto& c : cases)
    ExpectCase(c, GetAbsoluteFileNameWindows(c.fileName, c.baseDir, kWindowsCurrent));
}

// Windows reads "/" as "\\": a name written with it, wholly or in part, is the
// same name.
TEST(WindowsPathTest, ForwardSlashesInTheNameAreSeparators) {
  const PathCase cases[] = {
      {"E:/x.log", "C:\\Prog\\", "E:\\x.log"},
      {"//srv/share/x.log", "C:\\Prog\\", "\\\\srv\\share\\x.log"},
      {"./Log/a.log", "C:\\Prog\\", "C:\\Prog\\Log\\a.log"},
      {"../log.txt", "C:\\Prog\\Bin\\", "C:\\Prog\\log.txt"},
      {".\\Log/a.log", "C:\\Prog\\", "C:\\Prog\\Log\\a.log"},
      {"/Logs/a.log", "D:\\Prog\\", "D:\\Logs\\a.log"},
  };
  for (const auto& c : cases)
    ExpectCase(c, GetAbsoluteFileNameWindows(c.fileName, c.baseDir, kWindowsCurrent));
  // The forward-slash form of a climb to the root raises just as the backslash form does.
  ExpectRaises({"../log.txt", "C:\\Prog\\", nullptr}, GetAbsoluteFileNameWindows, kWindowsCurrent);
}

TEST(WindowsPathTest, RefusesToClimbToARootAndDriveRelativeNamesWithoutDrive) {
  const PathCase cases[] = {
      {"..\\log.txt", "C:\\Prog\\", nullptr},
      {"..\\..\\log.txt", "C:\\Prog\\Bin\\", nullptr},
      {"..\\x.log", "C:\\", nullptr},
      {"\\Logs\\a.log", "\\\\srv\\share\\", nullptr},
      {"..\\..\\x.log", "\\\\srv\\share\\", nullptr},
  };
  for (const auto& c : cases) ExpectRaises(c, GetAbsoluteFileNameWindows, kWindowsCurrent);
}

TEST(PosixPathTest, ResolvesTheSameRulesWithSlashes) {
  // Backslashes in the name count as separators. "sub/../etc" is joined to the current directory
  // and collapsed to /work/here/etc.
  const PathCase cases[] = {
      {"  log.txt  ", "/opt/prog", "/opt/prog/log.txt"},
      {"./././log.txt", "/opt/prog/", "/opt/prog/log.txt"},
      {".\\Log\\a.log", "/opt/prog/", "/opt/prog/Log/a.log"},
      {"..\\log.txt", "/opt/prog/bin/", "/opt/prog/log.txt"},
      {"../../x.log", "/a/b/c", "/a/x.log"},
      {"/var/log/k.log", "/opt/prog/", "/var/log/k.log"},
      {"\\var\\log\\k.log", "/opt/prog/", "/var/log/k.log"},
      {"", "/opt/prog", "/opt/prog/"},
      {"a.log", "sub/../etc", "/work/here/etc/a.log"},
      {"a.log", "", "/work/here/a.log"},
  };
  for (const auto& c : cases)
    ExpectCase(c, GetAbsoluteFileNamePosix(c.fileName, c.baseDir, kPosixCurrent));
}

TEST(PosixPathTest, NeverClimbsToTheRoot) {
  // "../log.txt" from /opt/ would end at / itself, and that raises just as going above it would.
  const PathCase cases[] = {
      {"../log.txt", "/opt/", nullptr},
      {"..\\..\\log.txt", "/opt/prog/", nullptr},
      {"../x", "/", nullptr},
  };
  for (const auto& c : cases) ExpectRaises(c, GetAbsoluteFileNamePosix, kPosixCurrent);
}

// The directory and the mask of a configured Path, on every system alike:
// "\\" and "/" both separate.
TEST(MaskPathTest, SplitsAtTheLastSeparatorOfEitherKind) {
  struct Case {
    const char* path;
    const char* directory;
    const char* mask;
  };
  const Case cases[] = {
      {"K:\\data\\*.log", "K:\\data", "*.log"},
      {"K:/data/*.log", "K:/data", "*.log"},
      {"K:\\data/*.log", "K:\\data", "*.log"},
      {"K:/data\\sub\\a?.log", "K:/data\\sub", "a?.log"},
      {"C:\\*.log", "C:\\", "*.log"},
      {"C:/*.log", "C:/", "*.log"},
      {"K:*.log", "K:", "*.log"},
      {"/var/log/*.log", "/var/log", "*.log"},
      {"/*.log", "/", "*.log"},
      {"\\\\srv\\share\\*.log", "\\\\srv\\share", "*.log"},
      {"*.log", "", "*.log"},
      {"K:\\data\\", "K:\\data", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaskDirectoryPart(c.path), c.directory) << c.path;
    EXPECT_EQ(MaskNamePart(c.path), c.mask) << c.path;
  }
}

}  // namespace
}  // namespace korvane

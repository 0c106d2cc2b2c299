#include "support/IniFile.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "fakes/TestKit.h"

namespace korvane::testkit {
namespace {

TEST(IniFile, ReadsLikeTheWindowsProfileFunctions) {
  const TIniFile ini = TIniFile::FromText(
      "; station settings\r\n"
      "[Other]\r\nhost=AUTRE\r\n"
      "[ Config ]\r\n"
      "  Host = POSTE1  \r\n"
      "host=SECOND\r\n"
      "dir=\"  C:\\BB ext  \"\r\n"
      "single=' quoted '\r\n"
      "mixed='x\"\r\n"
      "inner=a \"b\" c\r\n"
      "lone=\"\r\n"
      "webproxy=a=b\r\n"
      "empty=\r\n"
      "no equal sign\r\n");
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Config", "host", "POSTE1"},         // blanks dropped, first occurrence wins
      {"CONFIG", "HOST", "POSTE1"},         // names without regard to case
      {"Config", "dir", "  C:\\BB ext  "},  // quotes keep the blanks
      {"Config", "single", " quoted "},     // single quotes as well as double ones
      {"Config", "mixed", "'x\""},          // only a matching pair is removed
      {"Config", "inner", "a \"b\" c"},
      {"Config", "lone", "\""},
      {"Config", "webproxy", "a=b"},  // the value begins after the first "="
      {"Config", "empty", ""},        // present and empty: not the default
      {"Other", "host", "AUTRE"},
      {"Config", "missing", "default"},
      {"Missing", "host", "default"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.value) << c.section << "/" << c.key;
}

TEST(IniFile, MissingFileGivesDefaultsAndUtf8BomIsConverted) {
  TempDir dir;
  EXPECT_EQ(TIniFile(dir.file("none.ini")).ReadString("Config", "host", "d"), "d");
  WriteText(dir.file("k.ini"), "\xEF\xBB\xBF[Config]\ndir=/srv/ext\xC3\xA9rieur\n");
  EXPECT_EQ(TIniFile(dir.file("k.ini")).ReadString("Config", "dir", ""), "/srv/ext\xE9rieur");
}

// A value that holds a NUL byte would be cut where it becomes a name or a path:
// reading it is refused, naming the key and the file.
TEST(IniFile, ValueWithANulByteIsRefused) {
  TempDir dir;
  WriteText(dir.file("k.ini"), std::string("[Config]\nhost=POSTE1\ndir=/V\0x\n", 30));
  const TIniFile ini(dir.file("k.ini"));
  EXPECT_EQ(ini.ReadString("Config", "host", ""), "POSTE1");
  try {
    static_cast<void>(ini.ReadString("Config", "dir", ""));
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Caractère NUL refusé dans [Config] dir de " + dir.file("k.ini"));
  }
}

}  // namespace
}  // namespace korvane::testkit

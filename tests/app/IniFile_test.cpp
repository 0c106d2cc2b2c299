#include "support/IniFile.h"

#include <gtest/gtest.h>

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
      {"Config", "webproxy", "a=b"},        // the value begins after the first "="
      {"Config", "empty", ""},              // present and empty: not the default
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

}  // namespace
}  // namespace korvane::testkit

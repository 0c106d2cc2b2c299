/*
 * Tests RegFile::Parse, which reads registry export text into keys and values that HasKey and Find
 * look up without regard to case. The REGEDIT4 and version 5 headers are covered: version 5 is
 * UTF-16 little-endian with a byte order mark, and its text comes back as one byte per character.
 * Key deletions and value deletions are applied in file order. A missing header or broken UTF-16
 * raises ERegistryException.
 */
#include "platform/RegFile.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "fakes/RegExport.h"
#include "platform/Registry.h"

namespace korvane::testkit {
namespace {

using platform::RegFile;

const std::string kKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quest Software\\BigBrother\\bbnt\\AliasName";

TEST(RegFile, Regedit4StringsWithEscapes) {
  const RegFile f = RegFile::Parse(
      "REGEDIT4\r\n\r\n"
      "; exported\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quest Software\\BigBrother\\bbnt\\AliasName]\r\n"
      "@=\"POSTE\\\"1\\\"\"\r\n"
      "\"Chemin\"=\"C:\\\\BB\\\\ext\"\r\n"
      "\"Nom \\\"cit\xE9\\\"\"=\"\xE9t\xE9\"\r\n");
  ASSERT_TRUE(f.HasKey(kKey));
  ASSERT_NE(f.Find(kKey, ""), nullptr);
  // "@" is the key's default value, found under the empty name; the escaped quotes inside it are
  // undone.
  EXPECT_EQ(f.Find(kKey, "")->Data, "POSTE\"1\"");
  EXPECT_EQ(f.Find(kKey, "chemin")->Data, "C:\\BB\\ext");
  // Value names match without regard to case, and that includes the accented byte.
  EXPECT_EQ(f.Find(kKey, "NOM \"CIT\xC9\"")->Data, "\xE9t\xE9");
  EXPECT_EQ(f.Find(kKey, "absent"), nullptr);
}

TEST(RegFile, Version5Utf16WithBom) {
  const RegFile f = RegFile::Parse(
      Utf16Le(u"Windows Registry Editor Version 5.00\r\n\r\n"
              u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quest Software\\BigBrother\\bbnt\\ExternalPath]\r\n"
              u"@=\"D:\\\\Big Brother\\\\Ext\u00e9rieur \u20ac\"\r\n"
              u"\"Expand\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,\\\r\n"
              u"  00,00\r\n"));
  // The mixed case of this spelling shows that key paths match without regard to case.
  const std::string key =
      "hkey_local_machine\\software\\quest software\\BIGBROTHER\\bbnt\\ExternalPath";
  ASSERT_NE(f.Find(key, ""), nullptr);
  EXPECT_EQ(f.Find(key, "")->Data, "D:\\Big Brother\\Ext\xE9rieur \x80");
  ASSERT_NE(f.Find(key, "Expand"), nullptr);
  EXPECT_EQ(f.Find(key, "Expand")->Type, RegFile::ValueType::ExpandString);
  EXPECT_EQ(f.Find(key, "Expand")->Data, "%TEMP%");
}

TEST(RegFile, ParentsExistAndDeletionsApply) {
  const RegFile f = RegFile::Parse(
      "REGEDIT4\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B]\n\"x\"=\"1\"\n\"y\"=\"2\"\n\"y\"=-\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\AB]\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone\\Sub]\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n");
  // A\B is the only key under A that the file names, so A exists only as its parent.
  EXPECT_TRUE(f.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\A"));
  EXPECT_FALSE(f.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\C"));
  // The "[-...Gone]" line comes after Gone\Sub is created, and it removes that key along with
  // Gone.
  EXPECT_FALSE(f.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone"));
  EXPECT_FALSE(f.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone\\Sub"));
  EXPECT_NE(f.Find("HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B", "x"), nullptr);
  // The line "y"=- removed the value that was set just before it.
  EXPECT_EQ(f.Find("HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B", "y"), nullptr);
}

// An export that removes many keys: each "[-key]" line takes away that key and
// the keys below it only, and the whole file reads in about the time it takes
// to read its lines (tests.cmake bounds this case's time).
TEST(RegFile, TwentyThousandKeyDeletions) {
  constexpr int kKeys = 20000;
  const std::string root = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\K";
  std::string text = "REGEDIT4\r\n";
  for (int i = 0; i < kKeys; ++i)
    text += root + std::to_string(i) + "\\Sub]\r\n\"v\"=\"" + std::to_string(i) + "\"\r\n";
  // Every even i is deleted; substr(1) drops the "[" so that "[-" can take its place. For i=4 this
  // gives "[-HKEY_LOCAL_MACHINE\SOFTWARE\K4]".
  for (int i = 0; i < kKeys; i += 2) text += "[-" + root.substr(1) + std::to_string(i) + "]\r\n";
  const RegFile f = RegFile::Parse(text);
  // K1234 is deleted, yet K12345 must stay, so a deletion matches whole path segments and not
  // prefixes.
  for (const int i : {0, 1, 2, 10, 11, 12345, 19998, 19999}) {
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\K" + std::to_string(i);
    SCOPED_TRACE(key);
    const bool kept = i % 2 == 1;
    EXPECT_EQ(f.HasKey(key), kept);
    EXPECT_EQ(f.HasKey(key + "\\Sub"), kept);
    const RegFile::Value* v = f.Find(key + "\\sub", "V");
    ASSERT_EQ(v != nullptr, kept);
    if (kept) {
      EXPECT_EQ(v->Data, std::to_string(i));
    }
  }
  // SOFTWARE survives although every deletion lies below it.
  EXPECT_TRUE(f.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE"));
}

TEST(RegFile, UnknownHeaderIsRefused) {
  for (const char* text : {"", "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n", "REGEDIT5\n"})
    EXPECT_THROW(RegFile::Parse(text), platform::ERegistryException) << text;
}

// A version 5 export whose UTF-16 is broken (a lone surrogate, a byte left
// over) is no export the registry editor writes: it is refused, not guessed at.
TEST(RegFile, BrokenUtf16IsRefused) {
  const std::string good =
      Utf16Le(u"Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\S]\r\n");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"lone high surrogate", good + Utf16Le(u"@=\"\xD800\"\r\n").substr(2)},
      {"lone low surrogate", good + Utf16Le(u"@=\"\xDC00\"\r\n").substr(2)},
      {"odd byte count", good + "@"},
      {"hex(2) data", good + Utf16Le(u"@=hex(2):41,00,42\r\n").substr(2)},
  };
  // The prefix alone parses, so each refusal below comes from the bytes appended to it.
  EXPECT_TRUE(RegFile::Parse(good).HasKey("HKEY_LOCAL_MACHINE\\S"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      static_cast<void>(RegFile::Parse(c.bytes));
      ADD_FAILURE() << "no error";
    } catch (const platform::ERegistryException& e) {
      EXPECT_EQ(e.Message(), "Fichier de registre non reconnu (texte UTF-16 incorrect)");
    }
  }
}

}  // namespace
}  // namespace korvane::testkit

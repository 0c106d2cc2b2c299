// Database access without a server: where the database settings file is
// looked for, which of its lines reach the connection, the parameter block
// the client library is given, the GRANT statement, and the blotting of
// passwords.
#include "checks/database/Global_FIB.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "checks/database/Global_FIB_Services.h"
#include "fakes/TestKit.h"
#include "support/Application.h"

namespace korvane::testkit {
namespace {

using Lines = std::vector<std::string>;

const Lines kDefaults = {"password=pw", "lc_ctype=ISO8859_1", "user_name=korvane",
                         "sql_role_name=ROLE_ADMINISTRATEUR"};

class LoadDatabaseIniTest : public ::testing::Test {
 protected:
  LoadDatabaseIniTest() {
    SetApplicationExeName(exeDir.file("Korvane"));
    SetApplicationTitle("Korvane");
    db.DBParams = TGlobalFIB::DefaultParams("pw", "korvane");
  }
  ~LoadDatabaseIniTest() override {
    SetApplicationExeName("");
    SetApplicationTitle("");
  }

  // A settings file naming the database `name`.
  static void Settings(const std::string& path, const std::string& name) {
    WriteText(path, "DatabaseName=" + name + "\r\n");
  }

  TempDir exeDir, elsewhere;
  TFbDatabase db;
};

// Which file each DatabaseINI text finds, and the message when none exists.
TEST_F(LoadDatabaseIniTest, LookupOrder) {
  struct Case {
    const char* Name;
    std::vector<std::string> BesideExe;  // files beside the executable
    bool Absolute;                       // prod.ini elsewhere, named by its full path
    bool Empty;                          // DatabaseINI empty
    std::string Found;                   // the DatabaseName read; empty: the error
  };
  const std::vector<Case> cases = {
      {"relative name beside the executable", {"prod.ini"}, false, false, "prod.ini"},
      {"absolute name", {}, true, false, "absolute"},
      {"titled default first",
       {"DatabaseKorvane.ini", "Database.ini"},
       false,
       true,
       "DatabaseKorvane.ini"},
      {"plain default", {"Database.ini"}, false, true, "Database.ini"},
      {"relative name missing", {"Database.ini"}, false, false, ""},
      {"no default", {"prod.ini"}, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir exe, other;
    SetApplicationExeName(exe.file("Korvane"));
    for (const std::string& f : c.BesideExe) Settings(exe.file(f), f);
    std::string name = "prod.ini";
    if (c.Absolute) {
      Settings(other.file("prod.ini"), "absolute");
      name = other.file("prod.ini");
    }
    if (c.Empty) name.clear();
    if (c.Found.empty()) {
      const std::string dir = exe.path();
      try {
        GlobalFIB().LoadDatabaseIni(db, name);
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "Exception");
        EXPECT_EQ(std::string(e.what()), "Le fichier \"" + (name.empty() ? dir : name) +
                                             "\\Database.ini\" est inexistant.");
      }
    } else {
      GlobalFIB().LoadDatabaseIni(db, name);
      EXPECT_EQ(db.DatabaseName, c.Found);
    }
  }
}

// Blank lines and comments (also after blanks) stay out; other lines reach
// the connection stripped, after the defaults, the first line never.
TEST_F(LoadDatabaseIniTest, ParameterLinesAfterTheDefaults) {
  WriteText(exeDir.file("db.ini"),
            "DatabaseName=srv:C:\\data\\base.fdb\r\n"
            "\r\n"
            "# a comment\r\n"
            " \t# an indented comment\r\n"
            "  num_buffers=100 \t\r\n"
            "\r\n"
            "isc_dpb_lc_messages=fr\n");
  GlobalFIB().LoadDatabaseIni(db, "db.ini");
  EXPECT_EQ(db.DatabaseName, "srv:C:\\data\\base.fdb");
  Lines expected = kDefaults;
  expected.push_back("num_buffers=100");
  expected.push_back("isc_dpb_lc_messages=fr");
  EXPECT_EQ(db.DBParams.Items(), expected);
}

// Loading again keeps the user and password as last set, and drops the lines
// an earlier load added.
TEST_F(LoadDatabaseIniTest, ReloadKeepsCredentialsNotOldLines) {
  WriteText(exeDir.file("a.ini"), "DatabaseName=a\r\nnum_buffers=1\r\n");
  WriteText(exeDir.file("b.ini"), "DatabaseName=b\r\nlc_messages=x\r\n");
  GlobalFIB().LoadDatabaseIni(db, "a.ini");
  db.SetUserName("LECTEUR");
  db.SetPassword("other");
  GlobalFIB().LoadDatabaseIni(db, "b.ini");
  EXPECT_EQ(db.DatabaseName, "b");
  EXPECT_EQ(db.DBParams.Items(), (Lines{"password=other", "lc_ctype=ISO8859_1", "user_name=LECTEUR",
                                        "sql_role_name=ROLE_ADMINISTRATEUR", "lc_messages=x"}));
}

// A DatabaseName line read case-insensitively; none gives the empty name.
TEST_F(LoadDatabaseIniTest, DatabaseNameEntry) {
  WriteText(exeDir.file("c.ini"), "x=1\r\ndatabasename=second=line\r\n");
  GlobalFIB().LoadDatabaseIni(db, "c.ini");
  EXPECT_EQ(db.DatabaseName, "second=line");
  WriteText(exeDir.file("d.ini"), "# nothing\r\n");
  GlobalFIB().LoadDatabaseIni(db, "d.ini");
  EXPECT_EQ(db.DatabaseName, "");
}

// Cut at a NUL byte, the name or a parameter would reach the server shorter
// than the file shows it: such a file is refused, and nothing of it is used.
TEST_F(LoadDatabaseIniTest, AFileHoldingANulByteIsRefused) {
  // Not "nul.ini": NUL names a device on Windows, whatever follows it.
  const std::string path = exeDir.file("octet-nul.ini");
  WriteText(path, std::string("DatabaseName=srv:/data/base.fdb") + '\0' + ".old\r\n");
  db.DatabaseName = "before";
  try {
    GlobalFIB().LoadDatabaseIni(db, "octet-nul.ini");
    FAIL() << "a settings file holding a NUL byte was used";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Caractère NUL refusé dans le fichier " + path);
  }
  EXPECT_EQ(db.DatabaseName, "before");
}

// A settings file larger than the bound is refused before it is read (a
// sparse file of 6 GiB costs nothing to refuse), one at the bound is read.
TEST_F(LoadDatabaseIniTest, ASettingsFileLargerThanTheBoundIsRefusedUnread) {
  const std::string path = exeDir.file("big.ini");
  std::string atBound = "DatabaseName=srv:/data/base.fdb\r\n";
  atBound.resize(kDatabaseIniMaxBytes, '#');
  WriteText(path, atBound);
  GlobalFIB().LoadDatabaseIni(db, "big.ini");
  EXPECT_EQ(db.DatabaseName, "srv:/data/base.fdb");
  for (const uint64_t size : {uint64_t{kDatabaseIniMaxBytes} + 1, uint64_t{6} << 30}) {
    SCOPED_TRACE(size);
    std::filesystem::resize_file(path, size);
    db.DatabaseName = "before";
    const auto start = std::chrono::steady_clock::now();
    try {
      GlobalFIB().LoadDatabaseIni(db, "big.ini");
      ADD_FAILURE() << "an oversize settings file was used";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), "Le fichier " + path + " est trop volumineux (plus de 64 Kio)");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(db.DatabaseName, "before");
  }
}

TEST(BuildDpbTest, NamesWithOrWithoutPrefixAnyCase) {
  const std::string dpb = BuildDpb({"user_name=ab", "ISC_DPB_PASSWORD=c", "Num_Buffers=258"});
  const std::string config = "AuthClient=Srp256,Srp\nWireCrypt=Enabled";
  const std::string expected = std::string("\x01") + "\x1c\x02" + "ab" + "\x1d\x01" + "c" +
                               std::string("\x05\x04\x02\x01\x00\x00", 6) + "\x57" +
                               static_cast<char>(config.size()) + config;
  EXPECT_EQ(dpb, expected);
}

// Every attachment carries one client configuration: the modern methods and
// an encrypted wire, which only the program's own user may change through
// config lines; the administrator's logins ignore those two names.
TEST(BuildDpbTest, OneClientConfigurationWhoseAuthenticationTheFileChoosesForTheUserOnly) {
  const std::string modern = "AuthClient=Srp256,Srp\nWireCrypt=Enabled";
  const std::string legacy = "AuthClient=Srp256,Srp,Legacy_Auth\nWireCrypt=Enabled";
  struct Case {
    const char* Name;
    std::vector<std::string> Lines;
    TAuthPolicy Policy;
    std::string Config;
  };
  const std::vector<Case> cases = {
      {"defaults", {}, TAuthPolicy::FromParams, modern},
      {"the file's AuthClient",
       {"config=AuthClient=Srp256,Srp,Legacy_Auth"},
       TAuthPolicy::FromParams,
       "WireCrypt=Enabled\nAuthClient=Srp256,Srp,Legacy_Auth"},
      {"any case, prefix, other names kept",
       {"isc_dpb_config= authclient =Legacy_Auth", "Config=WireCrypt=Required",
        "config=ConnectTimeout=5"},
       TAuthPolicy::FromParams,
       " authclient =Legacy_Auth\nWireCrypt=Required\nConnectTimeout=5"},
      {"administrator",
       {"config=AuthClient=Legacy_Auth", "config=ConnectTimeout=5"},
       TAuthPolicy::Modern,
       modern + "\nConnectTimeout=5"},
      {"administrator allowed by the station",
       {"config=AuthClient=Srp"},
       TAuthPolicy::ModernOrLegacy,
       legacy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string dpb = BuildDpb(c.Lines, c.Policy);
    EXPECT_EQ(dpb, std::string("\x01\x57") + static_cast<char>(c.Config.size()) + c.Config);
  }
}

// Each kind of value in its own form: a text's bytes after its length, a
// number in four bytes, a truth value in one, a flag with no value at all
// (written as its name alone, or with nothing after "=").
TEST(BuildDpbTest, EachKindOfValue) {
  const std::string config =
      std::string("\x57") + '\x27' + "AuthClient=Srp256,Srp\nWireCrypt=Enabled";
  struct Case {
    std::string Line;
    std::string Bytes;  // before the client configuration
  };
  const std::vector<Case> cases = {
      {"process_name=abc", std::string("\x4a\x03") + "abc"},
      {"isc_dpb_lc_messages=", std::string("\x2f\x00", 2)},
      {"EXT_CALL_DEPTH=-2", std::string("\x4e\x04\xfe\xff\xff\xff", 6)},
      {"sql_dialect= 3 ", std::string("\x3f\x04\x03\x00\x00\x00", 6)},
      {"clear_map=1", std::string("\x60\x01\x01", 3)},
      {"nolinger", std::string("\x58\x00", 2)},
      {" NoLinger ", std::string("\x58\x00", 2)},
      {"isc_dpb_gstat_attach=", std::string("\x43\x00", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(BuildDpb({c.Line}), "\x01" + c.Bytes + config);
  }
}

// A value of the wrong kind fails the connection with the parameter's name.
TEST(BuildDpbTest, ValueOfTheWrongKind) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"nolinger=1", "Le paramètre de connexion nolinger ne prend pas de valeur"},
      {"num_buffers=beaucoup",
       "Valeur numérique attendue pour le paramètre de connexion num_buffers : \"beaucoup\""},
      {"clear_map=256",
       "Valeur de 0 à 255 attendue pour le paramètre de connexion clear_map : \"256\""},
      {"user_name=" + std::string(256, 'u'), "Paramètre de connexion trop long : user_name"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    try {
      BuildDpb({line});
      ADD_FAILURE() << "no error";
    } catch (const EFirebirdError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(BuildDpbTest, UnknownNameFailsTheConnection) {
  try {
    BuildDpb({"user_name=a", "DatabaseName=x"});
    FAIL() << "no error";
  } catch (const EFirebirdError& e) {
    EXPECT_EQ(e.ErrorCode(), 0);
    EXPECT_EQ(std::string(e.what()), "Paramètre de connexion inconnu : DatabaseName");
  }
}

// The name is upper-cased as the security service stores it, and quoted, so
// no DBUser text can add to the statement.
TEST(GrantRoleStatementTest, UserNameIsOneQuotedIdentifier) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"korvane", "\"KORVANE\""},
      {"x with admin option; drop table clients", "\"X WITH ADMIN OPTION; DROP TABLE CLIENTS\""},
      {"a\" with admin option; drop \"b", "\"A\"\" WITH ADMIN OPTION; DROP \"\"B\""},
  };
  for (const auto& [user, quoted] : cases)
    EXPECT_EQ(TGlobalFIBService::GrantRoleStatement(user),
              "grant role_administrateur to " + quoted + " with admin option");
}

TEST(GlobalFibServiceTest, ServerOfDatabaseName) {
  EXPECT_EQ(TGlobalFIBService::ServerOf("srv:C:\\data\\base.fdb"), "srv");
  EXPECT_EQ(TGlobalFIBService::ServerOf("localhost/3050:/db/x.fdb"), "localhost/3050");
  EXPECT_EQ(TGlobalFIBService::ServerOf("base.fdb"), "base.fdb");
}

TEST(HideTextsTest, EveryOccurrenceOfEveryText) {
  EXPECT_EQ(HideTexts("a Secret1 b Secret1 Other", {"Secret1", "", "Other"}),
            "a ******** b ******** ********");
  EXPECT_EQ(HideTexts("nothing", {}), "nothing");
}

TEST(GlobalFibTest, TransactionWordsAndOneInstance) {
  TFbDatabase db;
  EXPECT_EQ(GlobalFIB().CreateTransaction(db, true)->Words(),
            (Lines{"read", "nowait", "rec_version", "read_committed"}));
  EXPECT_EQ(GlobalFIB().CreateQuery(db, false, "select 1 from rdb$database")->Transaction().Words(),
            (Lines{"write", "nowait", "rec_version", "read_committed"}));
  EXPECT_EQ(&GlobalFIB(), &GlobalFIB());
}

}  // namespace
}  // namespace korvane::testkit

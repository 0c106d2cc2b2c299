// The database checks against a real Firebird server (tests/peers/firebird.sh):
// the messages of the connection step for every failure it words, the repair
// of a refused login, the parameter lines each connection carries, and the
// golden result lines of types 40, 41, 48 and 49.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "checks/CheckFixture.h"
#include "checks/CheckTable.h"
#include "checks/database/DatabaseChecks.h"
#include "checks/database/DatabaseSession.h"
#include "checks/database/FirebirdQuery.h"
#include "checks/database/Global_FIB.h"
#include "fakes/Peers.h"
#include "fakes/TestKit.h"
#include "support/Application.h"

namespace korvane::testkit {
namespace {

using Lines = std::vector<std::string>;

const std::string kSep = "\r-----------------------------\r";

class DatabaseChecksFirebird : public CheckFixture {
 protected:
  PeerSettings peer{
      "firebird",
      {"KORVANE_FB_HOST", "KORVANE_FB_DATABASE", "KORVANE_FB_SHUT_DATABASE",
       "KORVANE_FB_SYSDBA_PASSWORD", "KORVANE_FB_READER_USER", "KORVANE_FB_READER_PASSWORD"}};

  void SetUp() override {
    if (!peer.Ready()) GTEST_SKIP() << peer.WhyNot();
    SetApplicationExeName(exeDir.file("Korvane"));
    DatabaseState(form).Settings.DatabaseUserPassword = "Korvane7pw";
    DatabaseState(form).Settings.DatabaseAdminPassword = peer.Get("KORVANE_FB_SYSDBA_PASSWORD");
    DatabaseState(form).Settings.DatabaseAdminFallbackPassword = "Fallbak9p";
    Ini("test.ini", Database());
    DatabaseSession(form).IBDatabase.OnAttach = [this](const Lines& lines) {
      attaches.push_back(lines);
    };
  }
  void TearDown() override { SetApplicationExeName(""); }

  std::string Database() const { return "localhost:" + peer.Get("KORVANE_FB_DATABASE"); }

  // A database settings file beside the executable.
  void Ini(const std::string& name, const std::string& database, const std::string& more = "") {
    WriteText(exeDir.file(name), "DatabaseName=" + database + "\r\n" + more);
  }

  // A database test element of `type`.
  pugi::xml_node DbTest(int type, const std::string& sql, const std::string& user = "",
                        const std::string& ini = "test.ini",
                        const std::string& description = "Clients", const std::string& perf = "") {
    return Parse("<Test Description=\"" + description + "\" type=\"" + std::to_string(type) + "\"" +
                 (perf.empty() ? "" : " PerfData=\"" + perf + "\"") + "><DatabaseINI>" + ini +
                 "</DatabaseINI><SQL>" + sql + "</SQL><DBUser>" + user +
                 "</DBUser><LimitYellow>10</LimitYellow><LimitRed>20</LimitRed></Test>");
  }

  // The result line of a whole evaluation, as the test execution step runs it.
  std::string Run(pugi::xml_node test) {
    const CheckEntry* entry = FindCheck(test.attribute("type").as_int());
    EXPECT_NE(entry, nullptr);
    std::string result;
    fCheck(form, test, entry->TypeLabel, entry->Routine, result);
    EXPECT_FALSE(DatabaseSession(form).IBDatabase.Connected()) << "connection left open";
    return result;
  }

  // The message of the error a test ends with.
  std::string Failure(pugi::xml_node test) {
    try {
      Run(test);
    } catch (const std::exception& e) {
      EXPECT_FALSE(DatabaseSession(form).IBDatabase.Connected()) << "connection left open";
      return e.what();
    }
    ADD_FAILURE() << "the test did not fail";
    return "";
  }

  // Runs a statement as SYSDBA on the test database.
  void AsSysdba(const std::string& sql) {
    TFbDatabase db;
    db.DatabaseName = Database();
    db.DBParams = TGlobalFIB::DefaultParams(peer.Get("KORVANE_FB_SYSDBA_PASSWORD"), "SYSDBA");
    db.Open();
    TFbTransaction tr(db, {"write"});
    tr.StartTransaction();
    tr.ExecuteImmediate(sql);
    tr.Commit();
  }
  // Removes the program's user "korvane" when it exists.
  void DropKorvane() {
    try {
      AsSysdba("drop user korvane");
    } catch (const EFirebirdError&) {
      // Not there: what the test wants.
    }
  }
  int KorvaneUsers() {
    TFbDatabase& db = DatabaseSession(form).IBDatabase;
    const std::string password = db.Password();
    db.SetPassword(peer.Get("KORVANE_FB_SYSDBA_PASSWORD"));
    const std::string line =
        Run(DbTest(40, "select count(*) from sec$users where sec$user_name = 'KORVANE'", "SYSDBA"));
    db.SetPassword(password);
    return line.find(": 1 LIMITS") != std::string::npos ? 1 : 0;
  }

  // Connect as the reader, whose password is the user password setting.
  void AsReader() {
    DatabaseState(form).Settings.DatabaseUserPassword = peer.Get("KORVANE_FB_READER_PASSWORD");
    DatabaseSession(form).IBDatabase.SetPassword(peer.Get("KORVANE_FB_READER_PASSWORD"));
  }

  TempDir exeDir;
  std::vector<Lines> attaches;
};

// Each status code the connection step words (as a user the server knows,
// since it checks the login before it opens the file), with the server's text after
// the separator, and the same message in the log line at level 5.
TEST_F(DatabaseChecksFirebird, StatusCodeMessages) {
  struct Case {
    const char* Name;
    std::string Database;
    std::string User;
    std::string Prefix;
  };
  const std::vector<Case> cases = {
      {"wrong path", "localhost:/nonexistent/base.fdb", "LECTEUR",
       "Le chemin de la base de données est erroné" + kSep},
      {"closed port", "localhost/3999:" + peer.Get("KORVANE_FB_DATABASE"), "LECTEUR",
       "L'adresse du serveur de base de données est erronée" + kSep},
      {"database shut down", "localhost:" + peer.Get("KORVANE_FB_SHUT_DATABASE"), "LECTEUR",
       "La base de données n'est pas actuellement en ligne.  Veuillez contacter Parvel." + kSep},
      {"refused login", Database(), "NOBODY", "EFirebirdError" + kSep},
  };
  // The server checks the login before it opens the file: a user it knows.
  AsReader();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ini("case.ini", c.Database);
    ScopedRecorder rec;
    const std::string message =
        Failure(DbTest(40, "select 1 from rdb$database", c.User, "case.ini"));
    EXPECT_EQ(message.substr(0, c.Prefix.size()), c.Prefix) << message;
    EXPECT_GT(message.size(), c.Prefix.size()) << "the server's text is missing";
    EXPECT_EQ(rec->AtLevel(5),
              Lines{"Une erreur est survenue sur la connexion à la BD case.ini!\r" + message});
  }
}

// A settings file that is missing: its kind and message after the separator.
TEST_F(DatabaseChecksFirebird, MissingSettingsFile) {
  EXPECT_EQ(Failure(DbTest(40, "select 1 from rdb$database", "", "absent.ini")),
            "Exception" + kSep + "Le fichier \"absent.ini\\Database.ini\" est inexistant.");
}

TEST_F(DatabaseChecksFirebird, GoldenLinesOfType40) {
  EXPECT_EQ(
      Run(DbTest(40, "select 42 from rdb$database", "", "test.ini", "Clients", "clients.txt")),
      "&red COMMAND SQL: CLIENTS: 42 LIMITS: Y[10] R[20]");
  EXPECT_EQ(form.ListBoxPerfData.Items(), Lines{"clients.txt=42"});
  EXPECT_EQ(Run(DbTest(40, "select cast(null as integer) from rdb$database")),
            "&green COMMAND SQL: CLIENTS: 0 LIMITS: Y[10] R[20]");
  EXPECT_EQ(Run(DbTest(40, "select -5 from rdb$database")),
            "&red COMMAND SQL: CLIENTS: -5 LIMITS: Y[10] R[20]");
  EXPECT_EQ(Run(DbTest(40, "select count(*) from clients")),
            "&green COMMAND SQL: CLIENTS: 2 LIMITS: Y[10] R[20]");
}

TEST_F(DatabaseChecksFirebird, GoldenLinesOfType41) {
  ScopedRecorder rec;
  EXPECT_EQ(Run(DbTest(41, "select ID, NOM from CLIENTS order by ID", "", "test.ini", "Liste")),
            "&green COMMAND SQL_GET: LISTE: \r\n\r\nID;NOM;\r\n1;a;\r\n2;b;\r\n");
  EXPECT_EQ(Run(DbTest(41, "select ID from VIDE", "", "test.ini", "Liste")),
            "&green COMMAND SQL_GET: LISTE: \r\n\r\nID;\r\n");
  EXPECT_EQ(Run(DbTest(41,
                       "select ID as NUMERO, cast(null as varchar(5)) as RIEN from CLIENTS "
                       "where ID = 2",
                       "", "test.ini", "Liste")),
            "&green COMMAND SQL_GET: LISTE: \r\n\r\nNUMERO;RIEN;\r\n2;;\r\n");
  EXPECT_EQ(rec->AtLevel(200).front(), "fCheck: Begin");
  EXPECT_TRUE(rec->Contains("fCheck_SQL_Get: Begin"));
  EXPECT_TRUE(rec->Contains("fCheck_SQL_Get: End"));
}

// A value is the server's text: after the trim at both ends, a line break or
// an escape sequence inside it goes through PeerText, and each row stays one
// line of the result.
TEST_F(DatabaseChecksFirebird, Type41ValuesCannotBreakTheirLine) {
  EXPECT_EQ(Run(DbTest(41,
                       "select ' a' || ascii_char(13) || ascii_char(10) || 'FAUX' || "
                       "ascii_char(27) || '[2J ' as V from rdb$database",
                       "", "test.ini", "Liste")),
            "&green COMMAND SQL_GET: LISTE: \r\n\r\nV;\r\na  FAUX\\x1B[2J;\r\n");
}

// One row holding a column of each type, read over a UTF8 connection (the
// settings file's lc_ctype follows the default one, and the server takes the
// last): each value in the program's text forms, the texts of every
// character set in Windows-1252, a binary blob's bytes as they are.
TEST_F(DatabaseChecksFirebird, Type41ValuesInTheProgramsTextForms) {
  Ini("utf8.ini", Database(), "lc_ctype=UTF8\r\n");
  EXPECT_EQ(Run(DbTest(41, "select * from VALEURS", "", "utf8.ini", "Valeurs")),
            "&green COMMAND SQL_GET: VALEURS: \r\n\r\n"
            "D;TS;MINUIT;T;DP;F;N;DE;NEG;I;S;BI;B;C;V;U;O;RIEN;TB;BB;\r\n"
            "2024-03-15;2024-03-15 14:30:05;2024-03-15;14:30:05;1.5;0.1;4.5;2;-0.25;-7;12;"
            "9007199254740993;True;ab;été;ü€;xy;;un texte é;AB\\x00C;\r\n");
  // The default connection (ISO8859_1): the same texts.
  EXPECT_EQ(Run(DbTest(41, "select C, V, TB, not B as NB from VALEURS", "", "test.ini", "Textes")),
            "&green COMMAND SQL_GET: TEXTES: \r\n\r\nC;V;TB;NB;\r\nab;été;un texte é;False;\r\n");
}

// A blob of several megabytes gives its first kMaxBlobText bytes and no more:
// the rest is never read.
TEST_F(DatabaseChecksFirebird, LargeBlobIsReadUpToTheBound) {
  const std::string line =
      Run(DbTest(41,
                 "select list(lpad('', 30000, 'x'), '') as L from (select first 100 1 as N "
                 "from rdb$types cross join rdb$types)",
                 "", "test.ini", "Blob"));
  const std::string head = "&green COMMAND SQL_GET: BLOB: \r\n\r\nL;\r\n";
  ASSERT_EQ(line.substr(0, head.size()), head);
  EXPECT_EQ(line.substr(head.size()), std::string(TFbQuery::kMaxBlobText, 'x') + ";\r\n");
}

// Computed values: the server's own types for sums, averages, differences.
TEST_F(DatabaseChecksFirebird, Type41ComputedValues) {
  const std::string sql =
      "select cast(1 as double precision) / 3 as Q, cast(1e20 as double precision) as G, "
      "cast(-0.5e-7 as double precision) as P, cast('2024-03-15 12:00:00' as timestamp) - "
      "cast('2024-03-14 00:00:00' as timestamp) as J, avg(ID * 1.0) as M from CLIENTS";
  EXPECT_EQ(Run(DbTest(41, sql, "", "test.ini", "Calculs")),
            "&green COMMAND SQL_GET: CALCULS: \r\n\r\nQ;G;P;J;M;\r\n"
            "0.333333333333333;1E20;-5E-8;1.5;1.5;\r\n");
}

// An executable procedure gives its outputs as the one row of the result;
// one without outputs gives no columns and no row.
TEST_F(DatabaseChecksFirebird, ExecutableProcedures) {
  EXPECT_EQ(Run(DbTest(41, "execute procedure DOUBLE_DE(21)", "", "test.ini", "Proc")),
            "&green COMMAND SQL_GET: PROC: \r\n\r\nR;T;\r\n42;fois deux;\r\n");
  EXPECT_EQ(Run(DbTest(41, "execute procedure SANS_SORTIE", "", "test.ini", "Proc")),
            "&green COMMAND SQL_GET: PROC: \r\n\r\n\r\n");
  EXPECT_EQ(Run(DbTest(40, "execute procedure DOUBLE_DE(21)")),
            "&red COMMAND SQL: CLIENTS: 42 LIMITS: Y[10] R[20]");
  EXPECT_EQ(Failure(DbTest(40, "execute procedure SANS_SORTIE")),
            "La requête ne renvoie aucune colonne");
}

// Type 40 reads the first column as an integer: a scaled or floating value
// is rounded to the nearest one, halves to the even neighbour; a text must
// hold a decimal integer; a value beyond 32 bits is an error, not a wrapped
// number.
TEST_F(DatabaseChecksFirebird, Type40FirstColumnAsAnInteger) {
  struct Case {
    std::string Expression;
    std::string Shown;  // the value on the line; empty: the error below
    std::string Error;
  };
  const std::vector<Case> cases = {
      {"cast(4.50 as numeric(9,2))", "4", ""},
      {"cast(5.50 as numeric(9,2))", "6", ""},
      {"cast(-4.5 as numeric(9,1))", "-4", ""},
      {"cast(4.51 as decimal(18,2))", "5", ""},
      {"cast(2.5 as double precision)", "2", ""},
      {"cast(-2.75 as float)", "-3", ""},
      {"cast('2024-03-15 12:00:00' as timestamp) - cast('2024-03-14 00:00:00' as timestamp)", "2",
       ""},
      {"(select avg(ID * 1.0) from CLIENTS)", "2", ""},
      {"' 17 '", "17", ""},
      {"cast(2147483647 as bigint)", "2147483647", ""},
      {"cast(-2147483648 as bigint)", "-2147483648", ""},
      {"cast(3000000000 as bigint)", "",
       "EConvertError: La valeur 3000000000 ne tient pas dans un entier de 32 bits"},
      {"cast(-2147483648.5 as numeric(18,1))", "-2147483648", ""},
      {"cast(-2147483649.5 as numeric(18,1))", "",
       "EConvertError: La valeur -2147483649.5 ne tient pas dans un entier de 32 bits"},
      {"cast(1e10 as double precision)", "",
       "EConvertError: La valeur 10000000000 ne tient pas dans un entier de 32 bits"},
      {"'4.5'", "", "EConvertError"},
      {"current_date", "", "EConvertError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expression);
    const pugi::xml_node test = DbTest(40, "select " + c.Expression + " from rdb$database");
    if (!c.Shown.empty()) {
      const std::string line = Run(test);
      EXPECT_NE(line.find("CLIENTS: " + c.Shown + " LIMITS"), std::string::npos) << line;
      continue;
    }
    // The kind and message the test execution step puts on its red line.
    std::string shown;
    try {
      Run(test);
    } catch (const std::exception& e) {
      shown = ErrorKind(e) + ": " + e.what();
    }
    EXPECT_EQ(shown.substr(0, c.Error.size()), c.Error) << shown;
  }
}

// Types 48 and 49 on the same database: the transaction number, and its
// distance to the oldest active one, as the log line at level 250 shows them.
TEST_F(DatabaseChecksFirebird, TransactionNumbers) {
  for (const bool last : {true, false}) {
    SCOPED_TRACE(last ? "48" : "49");
    ScopedRecorder rec;
    const std::string line = Run(DbTest(last ? 48 : 49, "", "", "test.ini", "Stats"));
    const Lines detail = rec->AtLevel(250);
    ASSERT_EQ(detail.size(), 1u);
    const std::string head = last ? "fCheck_Statistics_FIB_Last_Transaction: Return: "
                                  : "fCheck_Statistics_FIB_Transaction: Return: ";
    ASSERT_EQ(detail[0].substr(0, head.size()), head) << detail[0];
    unsigned v = 0, next = 0, oldest = 0;
    ASSERT_EQ(std::sscanf(detail[0].c_str() + head.size(), "%u - Next: %u - Oldest: %u", &v, &next,
                          &oldest),
              3);
    EXPECT_GT(next, 0u);
    EXPECT_LE(oldest, next);
    EXPECT_EQ(v, last ? next : next - oldest);
    EXPECT_NE(line.find(" COMMAND FB STATS: STATS: " + std::to_string(v) + " LIMITS: Y[10] R[20]"),
              std::string::npos)
        << line;
    const std::string s = last ? "_Last" : "";
    EXPECT_TRUE(rec->Contains("fCheck_Statistics_FIB_Transaction" + s + ": Begin"));
    EXPECT_TRUE(rec->Contains("fCheck_Statistics_FIB_Transaction" + s + ": End"));
  }
}

// Two tests in a row with the same file: the defaults, then the file's two
// lines, once each time.
TEST_F(DatabaseChecksFirebird, FileLinesOnceForEachConnection) {
  Ini("two.ini", Database(), "num_buffers=100\r\n# comment\r\nconnect_timeout=10\r\n");
  const Lines expected = {"password=Korvane7pw", "lc_ctype=ISO8859_1",
                          "user_name=LECTEUR",   "sql_role_name=ROLE_ADMINISTRATEUR",
                          "num_buffers=100",     "connect_timeout=10"};
  AsReader();
  Lines withReader = expected;
  withReader[0] = "password=" + peer.Get("KORVANE_FB_READER_PASSWORD");
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(Run(DbTest(40, "select 3 from rdb$database", "LECTEUR", "two.ini")),
              "&green COMMAND SQL: CLIENTS: 3 LIMITS: Y[10] R[20]");
  EXPECT_EQ(attaches, (std::vector<Lines>{withReader, withReader}));
}

// Parameters of every kind beyond the common ones reach the server, which
// takes them: a flag written as its name alone, numbers, texts, with or
// without the prefix, in any letter case.
TEST_F(DatabaseChecksFirebird, EveryKindOfConnectionParameter) {
  Ini("more.ini", Database(),
      "NOLINGER\r\nisc_dpb_no_garbage_collect=\r\nExt_Call_Depth=2\r\n"
      "isc_dpb_client_version=Korvane test\r\nDUMMY_PACKET_INTERVAL=60\r\n");
  EXPECT_EQ(Run(DbTest(40, "select 3 from rdb$database", "", "more.ini")),
            "&green COMMAND SQL: CLIENTS: 3 LIMITS: Y[10] R[20]");
  Ini("bad.ini", Database(), "nolinger=1\r\n");
  EXPECT_EQ(Failure(DbTest(40, "select 3 from rdb$database", "", "bad.ini")),
            "Le paramètre de connexion nolinger ne prend pas de valeur");
}

// A statement that fails after the connection opened: the connection is
// closed, and the next test connects afresh.
TEST_F(DatabaseChecksFirebird, FailingQueryClosesTheConnection) {
  AsReader();
  EXPECT_NE(Failure(DbTest(40, "select * from ABSENTE", "LECTEUR")).find("ABSENTE"),
            std::string::npos);
  EXPECT_NE(Failure(DbTest(40, "select NOM from CLIENTS", "LECTEUR")), "");
  EXPECT_EQ(Run(DbTest(40, "select 7 from rdb$database", "LECTEUR")),
            "&green COMMAND SQL: CLIENTS: 7 LIMITS: Y[10] R[20]");
  EXPECT_EQ(attaches.size(), 3u);
}

// DBUser empty on a server without the user "korvane": the refused login is
// repaired by creating it with the role, and the test then succeeds as it.
TEST_F(DatabaseChecksFirebird, RepairCreatesTheUserWithTheRole) {
  DropKorvane();
  EXPECT_EQ(
      Run(DbTest(41, "select current_user, current_role from rdb$database", "", "test.ini", "Qui")),
      "&green COMMAND SQL_GET: QUI: \r\n\r\nUSER;ROLE;\r\nKORVANE;ROLE_ADMINISTRATEUR;\r\n");
  // The role's rights are the user's now.
  EXPECT_EQ(Run(DbTest(40, "select count(*) from clients")),
            "&green COMMAND SQL: CLIENTS: 2 LIMITS: Y[10] R[20]");
}

// A repair that fails (SYSDBA refused too): the first refused login's message,
// and the next test connects with the user and password it would have used.
TEST_F(DatabaseChecksFirebird, FailedRepairKeepsTheMessageAndTheCredentials) {
  DropKorvane();
  DatabaseState(form).Settings.DatabaseAdminPassword = "Wrong7pwd0";
  const std::string message = Failure(DbTest(40, "select 1 from rdb$database"));
  EXPECT_EQ(message.substr(0, ("EFirebirdError" + kSep).size()), "EFirebirdError" + kSep);
  ASSERT_EQ(attaches.size(), 2u);  // korvane, then SYSDBA
  EXPECT_EQ(TStringList::ValueOf(attaches[1][2]), "SYSDBA");

  DatabaseState(form).Settings.DatabaseAdminPassword = peer.Get("KORVANE_FB_SYSDBA_PASSWORD");
  attaches.clear();
  EXPECT_EQ(Run(DbTest(40, "select 5 from rdb$database")),
            "&green COMMAND SQL: CLIENTS: 5 LIMITS: Y[10] R[20]");
  ASSERT_FALSE(attaches.empty());
  EXPECT_EQ(attaches[0][0], "password=Korvane7pw");
  EXPECT_EQ(attaches[0][2], "user_name=korvane");
}

// With DBUser given, a refused login is never repaired: no SYSDBA attempt, no
// user created.
TEST_F(DatabaseChecksFirebird, GivenUserIsNeverCreated) {
  DropKorvane();
  Failure(DbTest(40, "select 1 from rdb$database", "korvane"));
  EXPECT_EQ(attaches.size(), 1u);
  EXPECT_EQ(KorvaneUsers(), 0);
}

// No password reaches an error message or the log, even when the server's
// text repeats it (a database path that holds the passwords).
TEST_F(DatabaseChecksFirebird, PasswordsNeverShown) {
  AsReader();
  const TDatabaseSettings& s = DatabaseState(form).Settings;
  Ini("echo.ini", "localhost:/nonexistent/" + s.DatabaseUserPassword + "/" +
                      s.DatabaseAdminPassword + "/" + s.DatabaseAdminFallbackPassword + ".fdb");
  ScopedRecorder rec;
  const std::string message =
      Failure(DbTest(40, "select 1 from rdb$database", "LECTEUR", "echo.ini"));
  EXPECT_NE(message.find("/nonexistent/********/********/********.fdb"), std::string::npos)
      << message;
  DropKorvane();
  DatabaseState(form).Settings.DatabaseAdminPassword = "Wrong7pwd0";
  const std::string refused = Failure(DbTest(40, "select 1 from rdb$database"));
  for (const std::string& secret :
       {std::string("Korvane7pw"), peer.Get("KORVANE_FB_SYSDBA_PASSWORD"), std::string("Fallbak9p"),
        std::string("Wrong7pwd0")}) {
    EXPECT_EQ(message.find(secret), std::string::npos);
    EXPECT_EQ(refused.find(secret), std::string::npos);
    for (const std::string& line : rec->Lines)
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace korvane::testkit

namespace korvane::testkit {
namespace {

// Type 47: the header tool's report under the green label line and an empty
// line, the settings file opened by exactly its name.
TEST_F(DatabaseChecksFirebird, HeaderReportOfType47) {
  ScopedRecorder rec;
  const std::string result = Run(Parse("<Test Description=\"Header\" type=\"47\"><DatabaseINI>" +
                                       exeDir.file("test.ini") + "</DatabaseINI></Test>"));
  const std::string head = "&green FB GSTAT INFO: HEADER: \r\n\r\n";
  ASSERT_EQ(result.substr(0, head.size()), head) << result;
  EXPECT_NE(result.find("\r\nDatabase \"" + peer.Get("KORVANE_FB_DATABASE") + "\"\r\n"),
            std::string::npos)
      << result;
  EXPECT_NE(result.find("\r\nDatabase header page information:\r\n"), std::string::npos);
  EXPECT_EQ(result.substr(result.size() - 2), "\r\n");
  EXPECT_FALSE(DatabaseState(form).HeaderReport.Text().empty());
  EXPECT_TRUE(rec->Contains("fCheck_InfoBD_FIB: Begin"));
  EXPECT_TRUE(rec->Contains("fCheck_InfoBD_FIBt: End"));
  EXPECT_TRUE(rec->AtLevel(5).empty());
}

// Type 47 with a settings file that cannot be read, or a server that refuses
// both administrator passwords: the error passes on.
TEST_F(DatabaseChecksFirebird, Type47Failures) {
  EXPECT_NE(Failure(Parse("<Test Description=\"Header\" type=\"47\"><DatabaseINI>" +
                          exeDir.file("absent.ini") + "</DatabaseINI></Test>")),
            "");
  DatabaseState(form).Settings.DatabaseAdminPassword = "Wrong7pwd0";
  EXPECT_NE(Failure(Parse("<Test Description=\"Header\" type=\"47\"><DatabaseINI>" +
                          exeDir.file("test.ini") + "</DatabaseINI></Test>")),
            "");
}

// The services manager's root directory: with the administrator password,
// with the fallback one when the first is refused, and the error when both are.
TEST_F(DatabaseChecksFirebird, ServerRootDirectory) {
  TDatabaseSettings s = DatabaseState(form).Settings;
  const std::string root = GetServerRootDirectory(Database(), s);
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(root.back(), '/');
  EXPECT_TRUE(Exists(root + "firebird.msg")) << root;

  s.DatabaseAdminFallbackPassword = s.DatabaseAdminPassword;
  s.DatabaseAdminPassword = "Wrong7pwd0";
  EXPECT_EQ(GetServerRootDirectory(Database(), s), root);

  s.DatabaseAdminFallbackPassword = "Wrong8pwd";
  try {
    GetServerRootDirectory(Database(), s);
    ADD_FAILURE() << "no error";
  } catch (const EFirebirdError& e) {
    EXPECT_EQ(e.ErrorCode(), 335544472);
    EXPECT_EQ(std::string(e.what()).find("Wrong8pwd"), std::string::npos);
  }
}

}  // namespace
}  // namespace korvane::testkit

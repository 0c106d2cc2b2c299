/*
 * Runs the Firebird checks: a single SQL value, an SQL result table, the transaction counters and
 * the header report of the server's statistics tool; they are registered as types 40, 41, 47, 48
 * and 49. The connecting checks share the session's one connection: Connect opens it with the
 * test's settings file, and TConnectionScope closes it on every way out. Query objects are made in
 * an inner block, so they are gone before the close. The header check instead asks the server for
 * its root directory, accepts only a local one that exists, and runs the tool found there with
 * fixed arguments.
 */
#include "checks/database/DatabaseChecks.h"

#include <cctype>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/PeerText.h"
#include "base/Win1252.h"
#include "checks/CheckHelpers.h"
#include "checks/CheckRun.h"
#include "checks/CommandOutput.h"
#include "checks/database/DatabaseSession.h"
#include "checks/database/Global_FIB.h"
#include "checks/fCheck.h"
#include "config/CheckConfig.h"
#include "logging/uApplicationLogger.h"
#include "platform/FileSystem.h"

namespace korvane {

namespace {

// Closes the shared connection when the check leaves, however it leaves; the
// objects made inside the check (queries, transactions) go first.
class TConnectionScope {
 public:
  explicit TConnectionScope(TFbDatabase& db) : db_(db) {}
  // Runs even when the check throws. The scope is built only after Connect returns, so a failed
  // connection skips it.
  ~TConnectionScope() { db_.Close(); }
  TConnectionScope(const TConnectionScope&) = delete;
  TConnectionScope& operator=(const TConnectionScope&) = delete;

 private:
  TFbDatabase& db_;
};

// The connecting steps shared by the connecting checks: the test's database
// settings file is applied before every attempt.
TFbDatabase& Connect(TCheckRun& run, pugi::xml_node test) {
  // F is the test's database settings file and U its user. An empty U selects the default user
  // name and is passed to ConnectDatabase as a flag.
  const std::string F = ChildText(test, "DatabaseINI");
  const std::string U = ChildText(test, "DBUser");
  TDatabaseSession& session = DatabaseSession(run);
  session.IBDatabase.SetUserName(U.empty() ? "korvane" : U);
  try {
    GlobalFIB().ConnectDatabase(session.IBDatabase, F, U.empty(), DatabaseState(run).Settings);
  } catch (const std::exception& e) {
    // Logged, then rethrown unchanged, so the caller reports the same error.
    Log("Une erreur est survenue sur la connexion à la BD " + F + "!\r" + e.what(),
        LogLevel::Error);
    throw;
  }
  return session.IBDatabase;
}

}  // namespace

void fCheck_SQL_Command(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                        std::string& Result) {
  const std::string sql = ChildText(test, "SQL");
  TFbDatabase& db = Connect(run, test);
  TConnectionScope scope(db);
  int32_t v = 0;
  {
    const auto query = GlobalFIB().CreateQuery(db, true, sql);
    query->Transaction().StartTransaction();
    query->ExecQuery();
    // Thrown with the transaction started. Leaving the block destroys the query, and the scope
    // closes the connection.
    if (query->FieldCount() == 0) throw EFirebirdError("La requête ne renvoie aucune colonne", 0);
    v = query->AsInteger(0);
    query->Transaction().Commit();
  }
  db.Close();
  // GradedLine picks the colour from the value and the limits; the same value goes to the
  // performance entries.
  Result = GradedLine(run, static_cast<uint32_t>(v), TestLabel + std::to_string(v));
  AddPerfData(run, test, std::to_string(v));
}

void fCheck_SQL_Get(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                    std::string& Result) {
  const std::string sql = ChildText(test, "SQL");
  Log("fCheck_SQL_Get: Begin", LogLevel::Trace);
  TFbDatabase& db = Connect(run, test);
  TConnectionScope scope(db);
  // After the green label and an empty line come one line of column names and one line per row,
  // each field followed by ";". Example: columns A and B with one row (1, x) give "A;B;" and
  // "1;x;".
  std::vector<std::string> lines{"&green" + UpperCase(TestLabel), ""};
  {
    const auto query = GlobalFIB().CreateQuery(db, true, sql);
    query->Transaction().StartTransaction();
    query->ExecQuery();
    std::string header;
    // Text from the server passes through PeerText before it joins the result.
    for (size_t i = 0; i < query->FieldCount(); ++i) header += PeerText(query->FieldName(i)) + ";";
    lines.push_back(header);
    for (; !query->Eof(); query->Next()) {
      std::string row;
      for (size_t i = 0; i < query->FieldCount(); ++i)
        row += PeerText(Trim(query->AsString(i))) + ";";
      lines.push_back(row);
    }
    query->Transaction().Commit();
  }
  // Result is rebuilt only after the commit, so a failure part of the way through leaves Result as
  // it was.
  Result.clear();
  for (const std::string& line : lines) Result += line + "\r\n";
  db.Close();
  Log("fCheck_SQL_Get: End", LogLevel::Trace);
}

void fCheck_Statistics_FIB_Transaction(TCheckRun& run, pugi::xml_node test,
                                       const std::string& TestLabel, std::string& Result,
                                       bool Last) {
  // S only tags the log lines. Last reports the next transaction number; otherwise the gap between
  // it and the oldest active one is reported.
  const std::string S = Last ? "_Last" : "";
  Log("fCheck_Statistics_FIB_Transaction" + S + ": Begin", LogLevel::Trace);
  TFbDatabase& db = Connect(run, test);
  TConnectionScope scope(db);
  // The session's own transaction, not a new one: its state carries over between the tests of a
  // run.
  TFbTransaction& tr = *DatabaseSession(run).IBTransaction;
  tr.StartTransaction();
  uint32_t next = 0, oat = 0;
  try {
    next = tr.TransactionId();
    oat = db.OldestActive();
    tr.Commit();
  } catch (...) {
    // Rolls back only a transaction still active. A rollback error is dropped, so the first error
    // is the one rethrown.
    if (tr.Active()) {
      try {
        tr.Rollback();
      } catch (const std::exception&) {
        // The first error is the one to report.
      }
    }
    throw;
  }
  // Example: next 1500 and oldest active 1420 report 80 when Last is false.
  const uint32_t v = Last ? next : next - oat;
  // The log writes the three numbers signed, the result line unsigned.
  const auto d = [](uint32_t n) { return std::to_string(static_cast<int32_t>(n)); };
  Log("fCheck_Statistics_FIB" + S + "_Transaction: Return: " + d(v) + " - Next: " + d(next) +
          " - Oldest: " + d(oat),
      LogLevel::Detail);
  db.Close();
  Result = GradedLine(run, v, TestLabel + std::to_string(v));
  AddPerfData(run, test, std::to_string(v));
  Log("fCheck_Statistics_FIB_Transaction" + S + ": End", LogLevel::Trace);
}

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// The error of a root directory that is not a local, absolute, existing one.
[[noreturn]] void RefuseRoot(const std::string& answer) {
  throw Exception("Répertoire du serveur Firebird refusé : \"" + PeerText(answer) +
                  "\" (doit être un répertoire local, absolu et existant)");
}

}  // namespace

std::optional<std::string> LocalRootDirectory(const std::string& answer, bool windows) {
  // Control characters are refused before anything else is looked at.
  if (HasControlCharacter(answer)) return std::nullopt;
  size_t rest = 0;
  std::string root;
  if (windows) {
    // A drive letter, a colon, a separator: nothing else names a local disk.
    // Two separators first are a share, \\.\ and \\?\ included.
    const auto letter = static_cast<unsigned char>(answer.empty() ? 0 : answer[0]);
    // std::isalpha may accept locale letters above 127; the extra bound keeps the drive letter to
    // ASCII.
    if (answer.size() < 3 || !std::isalpha(letter) || letter > 127 || answer[1] != ':' ||
        !IsSeparator(answer[2]))
      return std::nullopt;
    // The search starts at index 2, past the drive's own colon, so any further colon is refused.
    if (answer.find_first_of(":*?\"<>|", 2) != std::string::npos) return std::nullopt;
    root = answer.substr(0, 2);
    rest = 2;
  } else if (answer.empty() || !IsSeparator(answer[0])) {
    return std::nullopt;
  }
  const char sep = windows ? '\\' : '/';
  // Either separator becomes sep, and a run of separators collapses to one.
  for (size_t i = rest; i < answer.size(); ++i) {
    if (IsSeparator(answer[i])) {
      if (root.empty() || root.back() != sep) root += sep;
    } else {
      root += answer[i];
    }
  }
  // No final separator, unless the root is the drive's or the system's root.
  if (root.size() > (windows ? 3u : 1u) && root.back() == sep) root.pop_back();
  return root;
}

// root must not be empty, since root.back() is read; LocalRootDirectory never returns an empty
// root. Example: root /opt/fb with folders {/usr/bin} gives /opt/fb/bin/gstat, then
// /usr/bin/fbstat.
std::vector<std::string> HeaderToolCandidates(const std::string& root, bool windows,
                                              const std::vector<std::string>& systemFolders) {
  const char sep = windows ? '\\' : '/';
  const std::string base = root.back() == sep ? root : root + sep;
  if (windows) return {base + "bin\\gstat.exe"};
  std::vector<std::string> out{base + "bin/gstat"};
  for (const std::string& folder : systemFolders) out.push_back(folder + "/fbstat");
  return out;
}

void fCheck_InfoBD_FIB(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                       std::string& Result) {
  Log("fCheck_InfoBD_FIB: Begin", LogLevel::Trace);
  // The settings file by exactly its name: a relative one is found from the
  // process's current directory.
  const std::string F = ChildText(test, "DatabaseINI");
  // N is the database name from the settings file; an unreadable file raises the message that
  // names F.
  const std::string N = DatabaseNameOf(ReadDatabaseIni(F, "Impossible d'ouvrir le fichier " + F));
  TMemo& report = DatabaseState(run).HeaderReport;
  // The report lives in the family state between tests, so it is cleared here to keep an earlier
  // test's output out.
  report.Clear();
  const std::string R = GetServerRootDirectory(N, DatabaseState(run).Settings);
  // The server names the directory; only a local one that exists is taken,
  // and only the tool's own file under it is started, with the database
  // name as one argument: nothing of the answer is ever read as a command.
  const bool windows = platform::kPathDelim == '\\';
  const std::optional<std::string> root = LocalRootDirectory(R, windows);
  // A root that is not accepted and one that does not exist give the same error, quoting the
  // server's answer.
  if (!root || !platform::DirectoryExists(*root)) RefuseRoot(R);
  for (const std::string& tool :
       HeaderToolCandidates(*root, windows, DatabaseSession(run).HeaderToolFolders)) {
    // Only the first candidate that exists is run. If none exists, the report stays empty and the
    // result is the green label alone.
    if (!platform::FileExists(tool)) continue;
    // The return value is not used: a tool that fails to start leaves the cleared report empty.
    CaptureCommandOutput(run, tool, {"-h", N}, report, platform::kCaptureKillAfterMs,
                         DatabasePasswordVariables());
    break;
  }
  // Always green: this check reports the tool's output and grades nothing.
  Result = "&green" + UpperCase(TestLabel) + "\r\n\r\n";
  const TStringList lines = report.Lines();
  for (const std::string& line : lines.Items()) Result += PeerText(line) + "\r\n";
  Log("fCheck_InfoBD_FIBt: End", LogLevel::Trace);
}

std::string GetServerRootDirectory(const std::string& databaseName,
                                   const TDatabaseSettings& settings) {
  // The server is what stands before the first colon. Example: db1:/data/x.fdb asks db1; a name
  // without a colon gives an empty server name.
  const size_t colon = databaseName.find(':');
  const std::string server = colon == std::string::npos ? "" : databaseName.substr(0, colon);
  try {
    TFbService service(server, "SYSDBA", settings.DatabaseAdminPassword,
                       settings.DatabaseAdminLegacyAuth);
    return service.GetEnv();
  } catch (const std::exception&) {
    TFbService service(server, "SYSDBA", settings.DatabaseAdminFallbackPassword,
                       settings.DatabaseAdminLegacyAuth);
    return service.GetEnv();
  }
}

namespace {

// Types 48 and 49 share one routine; Last tells which number they report.
void StatisticsLast(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                    std::string& Result) {
  fCheck_Statistics_FIB_Transaction(run, test, TestLabel, Result, true);
}
void StatisticsOldest(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                      std::string& Result) {
  fCheck_Statistics_FIB_Transaction(run, test, TestLabel, Result, false);
}

}  // namespace

// Types 48 and 49 share a label and differ only in their routine. The settings reader stores the
// database settings in the family's state, where Connect and fCheck_InfoBD_FIB read them.
TCheckFamily DatabaseFamily() {
  return {{
              {40, {"Command SQL", fCheck_SQL_Command}},
              {41, {"Command SQL_Get", fCheck_SQL_Get}},
              {47, {"FB GSTAT Info", fCheck_InfoBD_FIB}},
              {48, {"Command FB Stats", StatisticsLast}},
              {49, {"Command FB Stats", StatisticsOldest}},
          },
          [](TCheckRun& run, const TIniFile& ini) {
            DatabaseState(run).Settings = ReadDatabaseSettings(ini);
          }};
}

}  // namespace korvane

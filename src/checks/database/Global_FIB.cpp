/*
 * Finds and reads the database settings file next to the executable, turns it into the
 * connection's database name and parameter list, and opens the connection. ConnectDatabase loads
 * the file only while the connection is closed, then opens it. Known Firebird failures become
 * French messages joined to the server's text by kFibSep, other std::exception errors are reworded
 * with the secrets hidden, and a connection still closed ends in Exception. A refused login may
 * pass to RepairLogin, which reconnects through ConnectDatabase itself and restores the user's
 * name, password and authentication policy afterwards. GlobalFIB gives the one shared instance.
 */
#include "checks/database/Global_FIB.h"

#include <exception>

#include "base/Convert.h"
#include "base/NulText.h"
#include "base/Win1252.h"
#include "checks/database/Global_FIB_Services.h"
#include "platform/FileSystem.h"
#include "support/Application.h"

namespace korvane {

const char* const kFibSep = "\r-----------------------------\r";

namespace {

constexpr ISC_STATUS kIoError = 335544344;
constexpr ISC_STATUS kNetworkError = 335544721;
constexpr ISC_STATUS kShutdown = 335544528;
constexpr ISC_STATUS kLogin = 335544472;

// Names `what` followed by \Database.ini; the default search passes the executable directory here,
// an explicit search the given file name.
std::string NotFound(const std::string& what) {
  return "Le fichier \"" + what + "\\Database.ini\" est inexistant.";
}

// The directory of the executable without its final separator.
std::string ExeDirNoSeparator() {
  std::string d = ApplicationExeDir();
  if (!d.empty() && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  return d;
}

}  // namespace

std::vector<std::string> ReadDatabaseIni(const std::string& path, const std::string& unreadable) {
  std::string bytes;
  // Each outcome of the bounded read other than Read throws, so only a regular file of at most
  // kDatabaseIniMaxBytes goes on to the NUL test and the split into lines.
  switch (platform::ReadSmallFile(path, kDatabaseIniMaxBytes, bytes)) {
    case platform::SmallFileRead::Read:
      break;
    case platform::SmallFileRead::NotRegular:
      throw EInOutError("Le fichier " + path + " n'est pas un fichier ordinaire");
    case platform::SmallFileRead::TooLarge:
      throw EInOutError("Le fichier " + path + " est trop volumineux (plus de " +
                        std::to_string(kDatabaseIniMaxBytes / 1024) + " Kio)");
    case platform::SmallFileRead::Unreadable:
    default:
      throw EInOutError(unreadable);
  }
  // Cut at a NUL, a name or parameter would reach the server shorter than
  // the file shows it.
  if (HasNul(bytes)) throw EInOutError(NulRefused("le fichier " + path));
  return TStringList::FromLines(bytes).Items();
}

std::string DatabaseNameOf(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (SameText(TStringList::NameOf(line), "DatabaseName"))
      return std::string(TStringList::ValueOf(line));
  return std::string();
}

TStringList TGlobalFIB::DefaultParams(const std::string& userPassword,
                                      const std::string& userName) {
  TStringList p;
  p.Add("password=" + userPassword);
  p.Add("lc_ctype=ISO8859_1");
  p.Add("user_name=" + userName);
  p.Add("sql_role_name=ROLE_ADMINISTRATEUR");
  return p;
}

void TGlobalFIB::LoadDatabaseIni(TFbDatabase& c, const std::string& fileName) {
  const std::string dir = ExeDirNoSeparator();
  // The separator is the last character of the executable directory as ApplicationExeDir returns
  // it, or '/' when that is empty.
  const std::string sep(1, ApplicationExeDir().empty() ? '/' : ApplicationExeDir().back());
  std::string path;
  // An explicit name is looked for beside the executable first, then as given; without one,
  // "Database" plus the application title plus ".ini" is preferred over Database.ini.
  if (!fileName.empty()) {
    if (platform::FileExists(dir + sep + fileName))
      path = dir + sep + fileName;
    else if (platform::FileExists(fileName))
      path = fileName;
    else
      throw Exception(NotFound(fileName));
  } else {
    const std::string titled = dir + sep + "Database" + ApplicationTitle() + ".ini";
    const std::string plain = dir + sep + "Database.ini";
    if (platform::FileExists(titled))
      path = titled;
    else if (platform::FileExists(plain))
      path = plain;
    else
      throw Exception(NotFound(dir));
  }

  const std::vector<std::string> lines = ReadDatabaseIni(path, "Lecture impossible de " + path);
  c.DatabaseName = DatabaseNameOf(lines);
  // The defaults come first and the file's lines follow in file order, trimmed, with blank and '#'
  // lines dropped; the file's first line is never added as a parameter.
  TStringList params = DefaultParams(c.Password(), c.UserName());
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string line = Trim(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    params.Add(line);
  }
  c.DBParams = params;
}

void TGlobalFIB::ConnectDatabase(TFbDatabase& c, const std::string& iniName, bool MayCreateUser,
                                 const TDatabaseSettings& settings) {
  c.HiddenTexts = settings.Secrets();
  std::string M;
  try {
    // A connection that is already open keeps its name and parameters, and Open is still called.
    if (!c.Connected()) LoadDatabaseIni(c, iniName);
    c.Open();
  } catch (const EFirebirdError& e) {
    const std::string text = e.what();
    // A code not listed here is rethrown unchanged: a rethrow from this handler is not caught by
    // the std::exception handler below.
    switch (e.ErrorCode()) {
      case kIoError:
        M = "Le chemin de la base de données est erroné" + std::string(kFibSep) + text;
        break;
      case kNetworkError:
        M = "L'adresse du serveur de base de données est erronée" + std::string(kFibSep) + text;
        break;
      case kShutdown:
        M = "La base de données n'est pas actuellement en ligne.  Veuillez contacter Parvel." +
            std::string(kFibSep) + text;
        break;
      case kLogin:
        M = e.ClassName() + std::string(kFibSep) + text;
        // When RepairLogin succeeds the connection is open, so M is never raised; otherwise the
        // login message stands.
        if (MayCreateUser) RepairLogin(c, iniName, settings);
        break;
      default:
        throw;
    }
  } catch (const std::exception& e) {
    M = HideTexts(ErrorKind(e) + kFibSep + e.what(), settings.Secrets());
  }
  if (!c.Connected()) throw Exception(M);
}

void TGlobalFIB::RepairLogin(TFbDatabase& c, const std::string& iniName,
                             const TDatabaseSettings& settings) {
  // Kept so that the user's name and password are put back on every path, including when a nested
  // ConnectDatabase throws.
  const std::string U0 = c.UserName();
  const std::string P0 = c.Password();
  bool asUser = false;
  // The administrator's password never leaves in a weak form the server or
  // the settings file chose, unless the station's settings allow it.
  const TAuthPolicy userPolicy = c.AuthPolicy;
  try {
    c.SetUserName("SYSDBA");
    c.SetPassword(settings.DatabaseAdminPassword);
    c.AuthPolicy =
        settings.DatabaseAdminLegacyAuth ? TAuthPolicy::ModernOrLegacy : TAuthPolicy::Modern;
    // MayCreateUser is false in both nested calls, so a refused SYSDBA login cannot re-enter
    // RepairLogin. A closed connection reloads the settings file here, with DefaultParams built
    // from the SYSDBA name and password set above.
    ConnectDatabase(c, iniName, false, settings);
    c.AuthPolicy = userPolicy;
    if (c.Connected()) {
      TGlobalFIBService::AddUserAndGrantRole(&c, c.DatabaseName, U0, P0, settings);
      c.Close();
      c.SetUserName(U0);
      c.SetPassword(P0);
      asUser = true;
      ConnectDatabase(c, iniName, false, settings);
    }
  } catch (const std::exception&) {
    // The repair is a second chance only: the refused login's message stands.
  }
  c.AuthPolicy = userPolicy;
  // Close runs only when the reconnection as the user was never attempted.
  if (!asUser) c.Close();
  c.SetUserName(U0);
  c.SetPassword(P0);
}

// Each transaction is read committed with record versions and nowait, so a lock conflict fails at
// once instead of waiting; only the read or write mode follows readOnly.
std::unique_ptr<TFbTransaction> TGlobalFIB::CreateTransaction(TFbDatabase& c, bool readOnly) {
  return std::make_unique<TFbTransaction>(
      c, std::vector<std::string>{readOnly ? "read" : "write", "nowait", "rec_version",
                                  "read_committed"});
}

std::unique_ptr<TFbQuery> TGlobalFIB::CreateQuery(TFbDatabase& c, bool readOnly,
                                                  const std::string& sql) {
  return std::make_unique<TFbQuery>(c, CreateTransaction(c, readOnly), sql);
}

// A function-local static, built on the first call (thread-safely since C++11) and shared by every
// later caller.
TGlobalFIB& GlobalFIB() {
  static TGlobalFIB instance;
  return instance;
}

}  // namespace korvane

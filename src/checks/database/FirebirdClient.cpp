/*
 * Loads the Firebird client library once per process from an ordered folder list and hands out its
 * bound functions, raising EFirebirdError when it cannot be loaded. Most calls pass their status
 * vector to CheckStatus, which turns an error into EFirebirdError with passwords masked and each
 * server line passed through PeerText. TFbDatabase turns its parameter lines into a parameter
 * block through BuildDpb, which ends it with one client configuration merged under the
 * connection's TAuthPolicy, then attaches. TFbTransaction works on an attached TFbDatabase, and
 * StartTransaction must come before Commit, Rollback, TransactionId and ExecuteImmediate. A zero
 * handle means nothing is held.
 */
#include "checks/database/FirebirdClient.h"

#include <array>
#include <cstring>
#include <utility>

#include "base/Convert.h"
#include "base/PeerText.h"
#include "base/Win1252.h"
#include "checks/database/FirebirdParams.h"
#include "platform/DynamicLibrary.h"
#include "platform/OptionalLibrary.h"
#include "platform/Registry.h"

namespace korvane {

namespace {

// The folder of the Firebird server installed on the station, as its installer
// registers it (with its trailing separator); empty when there is none.
std::string RegisteredServerFolder() {
  try {
    platform::TRegistry registry(platform::RootKey::LocalMachine, platform::RegistryView::Own);
    // Without the Instances key no server is registered, and FbClientFolders then leaves out both
    // server entries.
    if (!registry.OpenKeyReadOnly("SOFTWARE\\Firebird Project\\Firebird Server\\Instances"))
      return std::string();
    std::string folder = registry.ReadString("DefaultInstance");
    // The separator is added so that a subfolder can be appended directly: "C:\Firebird" becomes
    // "C:\Firebird\", and FbClientFolders then adds "C:\Firebird\bin\".
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
  } catch (const std::exception&) {
    return std::string();  // a registry that cannot be read registers nothing
  }
}

// Every function the agent calls.
void BindFbClient(platform::TBindTable& bind, TFbClientApi& a) {
  // Each entry fills one function pointer of TFbClientApi from the export of that name; FbClient
  // hands out the table only when Load reports success.
  bind(a.attach_database, "isc_attach_database");
  bind(a.detach_database, "isc_detach_database");
  bind(a.start_multiple, "isc_start_multiple");
  bind(a.commit_transaction, "isc_commit_transaction");
  bind(a.rollback_transaction, "isc_rollback_transaction");
  bind(a.transaction_info, "isc_transaction_info");
  bind(a.database_info, "isc_database_info");
  bind(a.dsql_allocate_statement, "isc_dsql_allocate_statement");
  bind(a.dsql_prepare, "isc_dsql_prepare");
  bind(a.dsql_describe, "isc_dsql_describe");
  bind(a.dsql_execute, "isc_dsql_execute");
  bind(a.dsql_fetch, "isc_dsql_fetch");
  bind(a.dsql_free_statement, "isc_dsql_free_statement");
  bind(a.dsql_execute_immediate, "isc_dsql_execute_immediate");
  bind(a.service_attach, "isc_service_attach");
  bind(a.service_detach, "isc_service_detach");
  bind(a.service_start, "isc_service_start");
  bind(a.service_query, "isc_service_query");
  bind(a.interpret, "fb_interpret");
  bind(a.vax_integer, "isc_vax_integer");
  bind(a.dsql_execute2, "isc_dsql_execute2");
  bind(a.dsql_sql_info, "isc_dsql_sql_info");
  bind(a.open_blob2, "isc_open_blob2");
  bind(a.get_segment, "isc_get_segment");
  bind(a.close_blob, "isc_close_blob");
  bind(a.cancel_blob, "isc_cancel_blob");
}

const std::string& FbClientFileName() {
  static const std::string name = platform::SystemLibraryFileName("fbclient", "2");
  return name;
}

// Loaded once for the life of the process: the library keeps its own state
// (connections, the client's plug-ins) that must outlive every handle.
platform::TOptionalLibrary<TFbClientApi>& Client() {
  // A function-local static, so the loader is built at the first call and shared by FbClient and
  // FbClientLoaded for the rest of the process.
  static platform::TOptionalLibrary<TFbClientApi> client(
      [] {
        return platform::TLibraryPlaces{{FbClientFileName()}, FbClientFolders()};
      },
      BindFbClient);
  return client;
}

}  // namespace

std::vector<std::string> FbClientFolders() {
  // The executable's folder comes first, so a client library placed beside the program is tried
  // before the server's and the system's.
  std::vector<std::string> folders = {platform::ExecutableFolder()};
  const std::string server = RegisteredServerFolder();
  if (!server.empty()) {
    folders.push_back(server);
    folders.push_back(server + "bin\\");
  }
  folders.push_back(platform::SystemLibraryFolder());
  return folders;
}

const TFbClientApi& FbClient() {
  auto& client = Client();
  const platform::Outcome& loaded = client.Load();
  if (loaded.Ok()) return client.Functions();
  // No opened file means the library was found in no folder; an opened file with a failed load
  // means it was found but could not be used, and the message names that file.
  if (client.Opened().empty())
    throw EFirebirdError("Bibliothèque cliente Firebird introuvable (" + FbClientFileName() +
                             ") : " + loaded.Reason(),
                         0);
  throw EFirebirdError(
      "Bibliothèque cliente Firebird inutilisable (" + client.Opened() + ") : " + loaded.Reason(),
      0);
}

bool FbClientLoaded() {
  return Client().Loaded();
}

std::string HideTexts(std::string text, const std::vector<std::string>& hidden) {
  for (const std::string& h : hidden) {
    // An empty text is skipped: find of an empty string matches at every position, and the loop
    // would never end.
    if (h.empty()) continue;
    // The search resumes at at + 8, just past the stars: in "pw=ab ab" with "ab" hidden, the first
    // match at 3 becomes eight stars, and searching from 11 finds the second at 12.
    for (size_t at = text.find(h); at != std::string::npos; at = text.find(h, at + 8))
      text.replace(at, h.size(), "********");
  }
  return text;
}

void CheckStatus(const ISC_STATUS* status, const std::vector<std::string>& hidden) {
  // The vector holds an error only when its first element is 1 (isc_arg_gds) and the code after it
  // is non-zero; otherwise this returns without loading the library.
  if (status[0] != 1 || status[1] == 0) return;
  const TFbClientApi& api = FbClient();
  std::string message;
  const ISC_STATUS* p = status;
  std::array<char, 1024> buf{};
  // The server writes its texts in the connection's character set, ISO 8859-1
  // for ours: the same bytes as Windows-1252 for every letter. They are a
  // stranger's texts: a line break inside one would start a forged line.
  while (api.interpret(buf.data(), static_cast<unsigned>(buf.size()), &p) > 0) {
    if (!message.empty()) message += '\r';
    message += PeerText(HideTexts(buf.data(), hidden));
  }
  throw EFirebirdError(message, status[1]);
}

namespace {

// The name of a line of the client configuration, as Firebird reads it.
std::string ConfigName(const std::string& line) {
  // Trimmed, and HasConfigName compares with letter case ignored, so " authclient = x" and
  // "AuthClient=y" name the same line.
  return Trim(std::string(TStringList::NameOf(line)));
}

bool HasConfigName(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines)
    if (SameText(ConfigName(line), name)) return true;
  return false;
}

// The one configuration text of an attachment: ClientConfig's lines the
// parameter lines do not replace, then theirs, one a line.
std::string MergedConfig(const std::vector<std::string>& fromLines, TAuthPolicy policy) {
  std::vector<std::string> own =
      TStringList::FromLines(ClientConfig(policy == TAuthPolicy::ModernOrLegacy)).Items();
  std::vector<std::string> theirs;
  for (const std::string& line : fromLines) {
    // A line naming what ClientConfig already sets is kept only under FromParams; other names pass
    // under every policy. Under FromParams, "AuthClient=Legacy_Auth" gives
    // "WireCrypt=Enabled\nAuthClient=Legacy_Auth"; under Modern it is dropped and only
    // ClientConfig's text remains.
    const bool chosen = HasConfigName(own, ConfigName(line));
    if (chosen && policy != TAuthPolicy::FromParams) continue;
    theirs.push_back(line);
  }
  std::string text;
  for (const std::string& line : own)
    if (!HasConfigName(theirs, ConfigName(line))) text += line + "\n";
  for (const std::string& line : theirs) text += line + "\n";
  // The text is never empty here, since each of own's lines is either written or replaced by a
  // kept line, so this only drops the last line break.
  text.pop_back();
  return text;
}

}  // namespace

namespace {

// The length and the bytes of one parameter's value, as its kind wants them.
void AppendDpbValue(std::string& dpb, const TDpbName& entry, const std::string& name,
                    const std::string& value) {
  switch (entry.Kind) {
    case TDpbKind::Text:
      // The length is stored in one byte, so a value longer than 255 bytes cannot be encoded and
      // raises instead.
      if (value.size() > 255) throw EFirebirdError("Paramètre de connexion trop long : " + name, 0);
      dpb += static_cast<char>(value.size());
      dpb += value;
      return;
    case TDpbKind::Flag:
      // A flag carries length 0 and no bytes; "name=" passes, while any value other than spaces
      // raises.
      if (!Trim(value).empty())
        throw EFirebirdError("Le paramètre de connexion " + name + " ne prend pas de valeur", 0);
      dpb += static_cast<char>(0);
      return;
    case TDpbKind::Number:
    case TDpbKind::Byte: {
      int32_t n = 0;
      const bool byte = entry.Kind == TDpbKind::Byte;
      if (!TryStrToInt(Trim(value), n) || (byte && (n < 0 || n > 255)))
        throw EFirebirdError("Valeur " + std::string(byte ? "de 0 à 255" : "numérique") +
                                 " attendue pour le paramètre de connexion " + name + " : \"" +
                                 PeerText(value) + "\"",
                             0);
      // Numbers go out as 4 bytes, least significant first, and bytes as 1: 300 as a Number gives
      // length 4, then 2C 01 00 00, and -1 gives FF FF FF FF; 300 as a Byte is refused above.
      const int size = byte ? 1 : 4;
      dpb += static_cast<char>(size);
      for (int i = 0; i < size; ++i)
        dpb += static_cast<char>((static_cast<uint32_t>(n) >> (8 * i)) & 0xFF);
      return;
    }
  }
}

}  // namespace

std::string ClientConfig(bool legacyAuth) {
  // With legacyAuth the first line reads AuthClient=Srp256,Srp,Legacy_Auth, with Legacy_Auth after
  // both modern methods.
  return std::string("AuthClient=Srp256,Srp") + (legacyAuth ? ",Legacy_Auth" : "") +
         "\nWireCrypt=Enabled";
}

std::string BuildDpb(const std::vector<std::string>& lines, TAuthPolicy policy) {
  // After the version byte, each line adds a code byte, a length byte and the value.
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  std::vector<std::string> config;
  for (const std::string& line : lines) {
    // A flag may be written as its name alone.
    const bool hasValue = line.find('=') != std::string::npos;
    std::string name = hasValue ? std::string(TStringList::NameOf(line)) : Trim(line);
    const std::string value(TStringList::ValueOf(line));
    // The prefix is dropped only when something follows it, so "isc_dpb_user_name" and "user_name"
    // find the same entry.
    if (name.size() > 8 && SameText(name.substr(0, 8), "isc_dpb_")) name = name.substr(8);
    // Config lines are gathered, not encoded, so all of them end up in the single isc_dpb_config
    // written last.
    if (SameText(name, "config")) {
      config.push_back(value);
      continue;
    }
    const TDpbName* found = FindDpbName(name);
    if (found == nullptr) throw EFirebirdError("Paramètre de connexion inconnu : " + name, 0);
    dpb += static_cast<char>(found->Code);
    AppendDpbValue(dpb, *found, name, value);
  }
  // The configuration is written even with no config lines, so every attachment carries
  // ClientConfig's methods.
  const std::string text = MergedConfig(config, policy);
  if (text.size() > 255) throw EFirebirdError("Paramètre de connexion trop long : config", 0);
  dpb += static_cast<char>(isc_dpb_config);
  dpb += static_cast<char>(text.size());
  dpb += text;
  return dpb;
}

TFbDatabase::~TFbDatabase() {
  Close();
}

std::vector<std::string> TFbDatabase::Secrets() const {
  std::vector<std::string> out = HiddenTexts;
  for (const std::string& line : DBParams.Items()) {
    std::string name(TStringList::NameOf(line));
    // Password lines count with or without the prefix, read the way BuildDpb reads names, so
    // either spelling is blotted out of errors.
    if (name.size() > 8 && SameText(name.substr(0, 8), "isc_dpb_")) name = name.substr(8);
    if (SameText(name, "password")) out.emplace_back(TStringList::ValueOf(line));
  }
  return out;
}

void TFbDatabase::Open() {
  if (Connected()) return;
  const TFbClientApi& api = FbClient();
  const std::vector<std::string>& lines = DBParams.Items();
  // OnAttach sees the lines before BuildDpb checks them, so an attempt refused for a bad parameter
  // is still seen.
  if (OnAttach) OnAttach(lines);
  const std::string dpb = BuildDpb(lines, AuthPolicy);
  ISC_STATUS_ARRAY status{};
  isc_db_handle handle = 0;
  // The handle goes into a local and reaches handle_ only after CheckStatus passes, so a failed
  // attach leaves Connected() false and Open can be tried again.
  api.attach_database(status, static_cast<short>(DatabaseName.size()), DatabaseName.c_str(),
                      &handle, static_cast<short>(dpb.size()), dpb.data());
  CheckStatus(status, Secrets());
  handle_ = handle;
}

void TFbDatabase::Close() {
  if (handle_ == 0) return;
  ISC_STATUS_ARRAY status{};
  FbClient().detach_database(status, &handle_);
  handle_ = 0;  // a detach that fails (a lost server) leaves nothing to keep
}

uint32_t TFbDatabase::OldestActive() {
  const TFbClientApi& api = FbClient();
  const char items[] = {static_cast<char>(isc_info_oldest_active), isc_info_end};
  std::array<char, 64> buf{};
  ISC_STATUS_ARRAY status{};
  api.database_info(status, &handle_, sizeof items, items, static_cast<short>(buf.size()),
                    buf.data());
  CheckStatus(status, Secrets());
  // The answer is the item byte, a 2-byte length and that many value bytes, least significant
  // first as vax_integer reads them: item, 04 00, 2A 00 00 00 gives 42.
  if (static_cast<unsigned char>(buf[0]) != isc_info_oldest_active)
    throw EFirebirdError("Réponse inattendue de isc_database_info", 0);
  const short len = static_cast<short>(api.vax_integer(buf.data() + 1, 2));
  return static_cast<uint32_t>(api.vax_integer(buf.data() + 3, len));
}

namespace {

char TpbWord(const std::string& word) {
  static const std::array<std::pair<const char*, char>, 9> words = {{
      {"read", isc_tpb_read},
      {"write", isc_tpb_write},
      {"nowait", isc_tpb_nowait},
      {"wait", isc_tpb_wait},
      {"rec_version", isc_tpb_rec_version},
      {"no_rec_version", isc_tpb_no_rec_version},
      {"read_committed", isc_tpb_read_committed},
      {"concurrency", isc_tpb_concurrency},
      {"consistency", isc_tpb_consistency},
  }};
  // Words are matched with letter case ignored; an unknown word raises before any call to the
  // library.
  for (const auto& [name, code] : words)
    if (SameText(name, word)) return code;
  throw EFirebirdError("Paramètre de transaction inconnu : " + word, 0);
}

// The layout the client library reads for each database of a transaction.
struct TTeb {
  isc_db_handle* Database;
  int TpbLength;
  const char* Tpb;
};

}  // namespace

TFbTransaction::TFbTransaction(TFbDatabase& db, std::vector<std::string> words)
    : db_(db), words_(std::move(words)) {}

TFbTransaction::~TFbTransaction() {
  // The status goes unchecked here: nothing is raised out of the destructor.
  if (Active()) {
    ISC_STATUS_ARRAY status{};
    FbClient().rollback_transaction(status, &handle_);
    handle_ = 0;
  }
}

void TFbTransaction::StartTransaction() {
  // One byte per word after the version byte: {"write", "nowait"} gives isc_tpb_version3,
  // isc_tpb_write, isc_tpb_nowait.
  std::string tpb(1, static_cast<char>(isc_tpb_version3));
  for (const std::string& w : words_) tpb += TpbWord(w);
  const TFbClientApi& api = FbClient();
  // The record points at the database's handle, so the database must be open before a transaction
  // starts.
  TTeb teb{db_.Handle(), static_cast<int>(tpb.size()), tpb.data()};
  ISC_STATUS_ARRAY status{};
  api.start_multiple(status, &handle_, 1, &teb);
  CheckStatus(status, db_.Secrets());
}

void TFbTransaction::Commit() {
  ISC_STATUS_ARRAY status{};
  FbClient().commit_transaction(status, &handle_);
  CheckStatus(status, db_.Secrets());
  // handle_ is cleared only after a successful commit, so a failed commit leaves the transaction
  // active and the destructor rolls it back.
  handle_ = 0;
}

void TFbTransaction::Rollback() {
  ISC_STATUS_ARRAY status{};
  FbClient().rollback_transaction(status, &handle_);
  // Cleared before the status is checked, so a failed rollback still leaves the object inactive
  // and the destructor does not roll back again.
  handle_ = 0;
  CheckStatus(status, db_.Secrets());
}

uint32_t TFbTransaction::TransactionId() {
  const TFbClientApi& api = FbClient();
  const char items[] = {isc_info_tra_id, isc_info_end};
  std::array<char, 64> buf{};
  ISC_STATUS_ARRAY status{};
  api.transaction_info(status, &handle_, sizeof items, items, static_cast<short>(buf.size()),
                       buf.data());
  CheckStatus(status, db_.Secrets());
  // The same layout as OldestActive's answer: item byte, 2-byte length, value.
  if (buf[0] != isc_info_tra_id)
    throw EFirebirdError("Réponse inattendue de isc_transaction_info", 0);
  const short len = static_cast<short>(api.vax_integer(buf.data() + 1, 2));
  return static_cast<uint32_t>(api.vax_integer(buf.data() + 3, len));
}

void TFbTransaction::ExecuteImmediate(const std::string& sql) {
  ISC_STATUS_ARRAY status{};
  // Length 0 lets the library read the statement up to its terminating nul; 3 is the SQL dialect,
  // and no parameters are passed.
  FbClient().dsql_execute_immediate(status, db_.Handle(), &handle_, 0, sql.c_str(), 3, nullptr);
  CheckStatus(status, db_.Secrets());
}

}  // namespace korvane

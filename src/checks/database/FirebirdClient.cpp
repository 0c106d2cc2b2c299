#include "checks/database/FirebirdClient.h"

#include <array>
#include <cstring>
#include <utility>

#include "base/Convert.h"
#include "base/PeerText.h"
#include "base/Win1252.h"
#include "platform/DynamicLibrary.h"
#include "platform/Registry.h"

namespace korvane {

namespace {

struct TLoadedClient {
  platform::DynamicLibrary library;
  TFbClientApi api{};
  std::string error;  // why the library could not be used; empty when loaded
};

template <typename F>
void Bind(platform::DynamicLibrary& lib, F& slot, const char* name, std::string& error) {
  slot = reinterpret_cast<F>(lib.Symbol(name));
  if (slot == nullptr && error.empty()) error = lib.Error();
}

bool g_loaded = false;  // set by the one load, read without causing one

// The folder of the Firebird server installed on the station, as its installer
// registers it (with its trailing separator); empty when there is none.
std::string RegisteredServerFolder() {
  try {
    platform::TRegistry registry(platform::RootKey::LocalMachine, platform::RegistryView::Own);
    if (!registry.OpenKeyReadOnly("SOFTWARE\\Firebird Project\\Firebird Server\\Instances"))
      return std::string();
    std::string folder = registry.ReadString("DefaultInstance");
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
  } catch (const std::exception&) {
    return std::string();  // a registry that cannot be read registers nothing
  }
}

// Loaded once for the life of the process: the library keeps its own state
// (connections, the client's plug-ins) that must outlive every handle.
TLoadedClient& Client() {
  static TLoadedClient client = [] {
    TLoadedClient c;
    const std::string fileName = platform::SystemLibraryFileName("fbclient", "2");
    std::string reason, name;
    c.library = platform::OpenFromFolders({fileName}, FbClientFolders(), reason, name);
    if (!c.library.IsOpen()) {
      c.error = "Bibliothèque cliente Firebird introuvable (" + fileName + ") : " + reason;
      return c;
    }
    TFbClientApi& a = c.api;
    std::string& e = c.error;
    Bind(c.library, a.attach_database, "isc_attach_database", e);
    Bind(c.library, a.detach_database, "isc_detach_database", e);
    Bind(c.library, a.start_multiple, "isc_start_multiple", e);
    Bind(c.library, a.commit_transaction, "isc_commit_transaction", e);
    Bind(c.library, a.rollback_transaction, "isc_rollback_transaction", e);
    Bind(c.library, a.transaction_info, "isc_transaction_info", e);
    Bind(c.library, a.database_info, "isc_database_info", e);
    Bind(c.library, a.dsql_allocate_statement, "isc_dsql_allocate_statement", e);
    Bind(c.library, a.dsql_prepare, "isc_dsql_prepare", e);
    Bind(c.library, a.dsql_describe, "isc_dsql_describe", e);
    Bind(c.library, a.dsql_execute, "isc_dsql_execute", e);
    Bind(c.library, a.dsql_fetch, "isc_dsql_fetch", e);
    Bind(c.library, a.dsql_free_statement, "isc_dsql_free_statement", e);
    Bind(c.library, a.dsql_execute_immediate, "isc_dsql_execute_immediate", e);
    Bind(c.library, a.service_attach, "isc_service_attach", e);
    Bind(c.library, a.service_detach, "isc_service_detach", e);
    Bind(c.library, a.service_start, "isc_service_start", e);
    Bind(c.library, a.service_query, "isc_service_query", e);
    Bind(c.library, a.interpret, "fb_interpret", e);
    Bind(c.library, a.vax_integer, "isc_vax_integer", e);
    if (!e.empty()) e = "Bibliothèque cliente Firebird inutilisable (" + name + ") : " + e;
    g_loaded = e.empty();
    return c;
  }();
  return client;
}

struct TDpbName {
  const char* Name;
  unsigned char Code;
  bool IsText;
};

constexpr std::array<TDpbName, 19> kDpbNames = {{
    {"user_name", isc_dpb_user_name, true},
    {"password", isc_dpb_password, true},
    {"lc_ctype", isc_dpb_lc_ctype, true},
    {"sql_role_name", isc_dpb_sql_role_name, true},
    {"lc_messages", isc_dpb_lc_messages, true},
    {"set_db_charset", isc_dpb_set_db_charset, true},
    {"process_name", isc_dpb_process_name, true},
    {"host_name", isc_dpb_host_name, true},
    {"os_user", isc_dpb_os_user, true},
    {"page_size", isc_dpb_page_size, false},
    {"num_buffers", isc_dpb_num_buffers, false},
    {"no_garbage_collect", isc_dpb_no_garbage_collect, false},
    {"sweep_interval", isc_dpb_sweep_interval, false},
    {"force_write", isc_dpb_force_write, false},
    {"no_reserve", isc_dpb_no_reserve, false},
    {"connect_timeout", isc_dpb_connect_timeout, false},
    {"dummy_packet_interval", isc_dpb_dummy_packet_interval, false},
    {"sql_dialect", isc_dpb_sql_dialect, false},
    {"no_db_triggers", isc_dpb_no_db_triggers, false},
}};

}  // namespace

std::vector<std::string> FbClientFolders() {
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
  TLoadedClient& c = Client();
  if (!c.error.empty()) throw EFirebirdError(c.error, 0);
  return c.api;
}

bool FbClientLoaded() {
  return g_loaded;
}

std::string HideTexts(std::string text, const std::vector<std::string>& hidden) {
  for (const std::string& h : hidden) {
    if (h.empty()) continue;
    for (size_t at = text.find(h); at != std::string::npos; at = text.find(h, at + 8))
      text.replace(at, h.size(), "********");
  }
  return text;
}

void CheckStatus(const ISC_STATUS* status, const std::vector<std::string>& hidden) {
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
    const bool chosen = HasConfigName(own, ConfigName(line));
    if (chosen && policy != TAuthPolicy::FromParams) continue;
    theirs.push_back(line);
  }
  std::string text;
  for (const std::string& line : own)
    if (!HasConfigName(theirs, ConfigName(line))) text += line + "\n";
  for (const std::string& line : theirs) text += line + "\n";
  text.pop_back();
  return text;
}

}  // namespace

std::string ClientConfig(bool legacyAuth) {
  return std::string("AuthClient=Srp256,Srp") + (legacyAuth ? ",Legacy_Auth" : "") +
         "\nWireCrypt=Enabled";
}

std::string BuildDpb(const std::vector<std::string>& lines, TAuthPolicy policy) {
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  std::vector<std::string> config;
  for (const std::string& line : lines) {
    std::string name(TStringList::NameOf(line));
    const std::string value(TStringList::ValueOf(line));
    if (name.size() > 8 && SameText(name.substr(0, 8), "isc_dpb_")) name = name.substr(8);
    if (SameText(name, "config")) {
      config.push_back(value);
      continue;
    }
    const TDpbName* found = nullptr;
    for (const TDpbName& n : kDpbNames)
      if (SameText(n.Name, name)) found = &n;
    if (found == nullptr) throw EFirebirdError("Paramètre de connexion inconnu : " + name, 0);
    dpb += static_cast<char>(found->Code);
    if (found->IsText) {
      if (value.size() > 255) throw EFirebirdError("Paramètre de connexion trop long : " + name, 0);
      dpb += static_cast<char>(value.size());
      dpb += value;
    } else {
      const int32_t n = StrToInt(Trim(value));
      dpb += static_cast<char>(4);
      for (int i = 0; i < 4; ++i)
        dpb += static_cast<char>((static_cast<uint32_t>(n) >> (8 * i)) & 0xFF);
    }
  }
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
    if (name.size() > 8 && SameText(name.substr(0, 8), "isc_dpb_")) name = name.substr(8);
    if (SameText(name, "password")) out.emplace_back(TStringList::ValueOf(line));
  }
  return out;
}

void TFbDatabase::Open() {
  if (Connected()) return;
  if (BeforeConnect) BeforeConnect(*this);
  const TFbClientApi& api = FbClient();
  const std::vector<std::string>& lines = DBParams.Items();
  if (OnAttach) OnAttach(lines);
  const std::string dpb = BuildDpb(lines, AuthPolicy);
  ISC_STATUS_ARRAY status{};
  isc_db_handle handle = 0;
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
  if (Active()) {
    ISC_STATUS_ARRAY status{};
    FbClient().rollback_transaction(status, &handle_);
    handle_ = 0;
  }
}

void TFbTransaction::StartTransaction() {
  std::string tpb(1, static_cast<char>(isc_tpb_version3));
  for (const std::string& w : words_) tpb += TpbWord(w);
  const TFbClientApi& api = FbClient();
  TTeb teb{db_.Handle(), static_cast<int>(tpb.size()), tpb.data()};
  ISC_STATUS_ARRAY status{};
  api.start_multiple(status, &handle_, 1, &teb);
  CheckStatus(status, db_.Secrets());
}

void TFbTransaction::Commit() {
  ISC_STATUS_ARRAY status{};
  FbClient().commit_transaction(status, &handle_);
  CheckStatus(status, db_.Secrets());
  handle_ = 0;
}

void TFbTransaction::Rollback() {
  ISC_STATUS_ARRAY status{};
  FbClient().rollback_transaction(status, &handle_);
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
  if (buf[0] != isc_info_tra_id)
    throw EFirebirdError("Réponse inattendue de isc_transaction_info", 0);
  const short len = static_cast<short>(api.vax_integer(buf.data() + 1, 2));
  return static_cast<uint32_t>(api.vax_integer(buf.data() + 3, len));
}

void TFbTransaction::ExecuteImmediate(const std::string& sql) {
  ISC_STATUS_ARRAY status{};
  FbClient().dsql_execute_immediate(status, db_.Handle(), &handle_, 0, sql.c_str(), 3, nullptr);
  CheckStatus(status, db_.Secrets());
}

}  // namespace korvane

// A thin layer over the Firebird client library's C interface: the library
// loaded when first needed, the status vector turned into an exception, and
// owning objects for a connection, a transaction and a statement. Each object
// releases what it holds on every path out, errors included.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/StringList.h"

namespace korvane {

// An error of the database library: the server's text and its status code
// (the first code of the status vector; 0 for a failure of our own, such as a
// client library that cannot be loaded or a connection parameter it does not
// know).
class EFirebirdError : public Exception {
 public:
  EFirebirdError(const std::string& message, ISC_STATUS code) : Exception(message), code_(code) {}
  const char* ClassName() const override { return "EFirebirdError"; }
  ISC_STATUS ErrorCode() const { return code_; }

 private:
  ISC_STATUS code_;
};

// The functions of the client library this layer uses, bound at its loading.
struct TFbClientApi {
  decltype(&isc_attach_database) attach_database;
  decltype(&isc_detach_database) detach_database;
  decltype(&isc_start_multiple) start_multiple;
  decltype(&isc_commit_transaction) commit_transaction;
  decltype(&isc_rollback_transaction) rollback_transaction;
  decltype(&isc_transaction_info) transaction_info;
  decltype(&isc_database_info) database_info;
  decltype(&isc_dsql_allocate_statement) dsql_allocate_statement;
  decltype(&isc_dsql_prepare) dsql_prepare;
  decltype(&isc_dsql_describe) dsql_describe;
  decltype(&isc_dsql_execute) dsql_execute;
  decltype(&isc_dsql_fetch) dsql_fetch;
  decltype(&isc_dsql_free_statement) dsql_free_statement;
  decltype(&isc_dsql_execute_immediate) dsql_execute_immediate;
  decltype(&isc_service_attach) service_attach;
  decltype(&isc_service_detach) service_detach;
  decltype(&isc_service_start) service_start;
  decltype(&isc_service_query) service_query;
  decltype(&fb_interpret) interpret;
  decltype(&isc_vax_integer) vax_integer;
  // Reading of values: the single row of an executable procedure, the kind
  // of a prepared statement, blobs.
  decltype(&isc_dsql_execute2) dsql_execute2;
  decltype(&isc_dsql_sql_info) dsql_sql_info;
  decltype(&isc_open_blob2) open_blob2;
  decltype(&isc_get_segment) get_segment;
  decltype(&isc_close_blob) close_blob;
  decltype(&isc_cancel_blob) cancel_blob;
};

// The folders the client library is taken from, in order: the executable's;
// the installation of the Firebird server registered on the station, its root
// (where Firebird 3 and later keep the client) then its bin folder (where
// earlier versions did); the system's libraries. Never the current folder or
// the PATH.
std::vector<std::string> FbClientFolders();

// The client library's functions. The library is loaded at the first call
// (a station without database tests never maps it); when it cannot be, every
// call raises EFirebirdError saying so.
const TFbClientApi& FbClient();
// True once the client library has been loaded by this process.
bool FbClientLoaded();

// Raises EFirebirdError from a failed status vector; nothing when it holds no
// error. Every text of `hidden` (passwords) is blotted out of the message,
// and each of the server's lines goes through PeerText (they are joined by
// CR).
void CheckStatus(const ISC_STATUS* status, const std::vector<std::string>& hidden);

// `text` with every occurrence of each non-empty text of `hidden` replaced.
std::string HideTexts(std::string text, const std::vector<std::string>& hidden);

// Which authentication methods an attachment may use. By default only the
// modern ones (Srp256, Srp), which never put the password or a hash of it on
// the wire, and an encrypted wire whenever the server offers one: a server
// that offers only the old protocol must not get the password as the weak DES
// hash of the legacy method.
enum class TAuthPolicy {
  // The program's own user: a "config" parameter line may name AuthClient (and
  // WireCrypt), and then its choice holds, Legacy_Auth included.
  FromParams,
  // The administrator's passwords: the modern methods whatever the lines say.
  Modern,
  // The administrator's passwords where the station's settings allow the
  // legacy method explicitly (DatabaseAdminLegacyAuth).
  ModernOrLegacy,
};

// The client configuration text (isc_dpb_config, isc_spb_config) of the
// modern methods and an encrypted wire when the server supports one, with
// Legacy_Auth after them when `legacyAuth`.
std::string ClientConfig(bool legacyAuth);

// The database parameter block of name=value lines. A name is a database
// parameter name with or without its "isc_dpb_" prefix, letter case ignored;
// one the layer does not know raises EFirebirdError. The "config" lines and
// ClientConfig become one isc_dpb_config, at the end: each config line is
// one line of the client configuration (name=value); under
// TAuthPolicy::FromParams a name the lines give (AuthClient, WireCrypt) takes
// the place of ClientConfig's, under the other policies those two names of
// the lines are dropped.
std::string BuildDpb(const std::vector<std::string>& lines,
                     TAuthPolicy policy = TAuthPolicy::FromParams);

// A connection to one database.
class TFbDatabase {
 public:
  TFbDatabase() = default;
  ~TFbDatabase();
  TFbDatabase(const TFbDatabase&) = delete;
  TFbDatabase& operator=(const TFbDatabase&) = delete;

  std::string DatabaseName;
  TStringList DBParams;  // name=value lines, handed over in order
  // Texts never to show in an error of this connection besides the password
  // lines of its parameters (the other credentials of the program).
  std::vector<std::string> HiddenTexts;
  // Sees the parameter lines of every attempt, as they are handed over.
  std::function<void(const std::vector<std::string>&)> OnAttach;
  // The authentication the next attempts may use (BuildDpb).
  TAuthPolicy AuthPolicy = TAuthPolicy::FromParams;

  void Open();   // raises EFirebirdError
  void Close();  // detaches; a failure to detach drops the handle anyway
  bool Connected() const { return handle_ != 0; }
  isc_db_handle* Handle() { return &handle_; }

  std::string UserName() const { return DBParams.Value("user_name"); }
  std::string Password() const { return DBParams.Value("password"); }
  void SetUserName(const std::string& v) { DBParams.SetValue("user_name", v); }
  void SetPassword(const std::string& v) { DBParams.SetValue("password", v); }

  // The password lines of the parameters and HiddenTexts.
  std::vector<std::string> Secrets() const;
  // isc_info_oldest_active of the open database.
  uint32_t OldestActive();

 private:
  isc_db_handle handle_ = 0;
};

// A transaction on a connection, with parameter words such as "read",
// "write", "nowait", "rec_version", "read_committed". One still active when
// the object goes is rolled back.
class TFbTransaction {
 public:
  TFbTransaction(TFbDatabase& db, std::vector<std::string> words);
  ~TFbTransaction();
  TFbTransaction(const TFbTransaction&) = delete;
  TFbTransaction& operator=(const TFbTransaction&) = delete;

  void StartTransaction();
  void Commit();
  void Rollback();
  bool Active() const { return handle_ != 0; }
  isc_tr_handle* Handle() { return &handle_; }
  TFbDatabase& Database() { return db_; }
  const std::vector<std::string>& Words() const { return words_; }
  // isc_info_tra_id of the active transaction.
  uint32_t TransactionId();
  // Runs a statement without result set inside this transaction.
  void ExecuteImmediate(const std::string& sql);

 private:
  TFbDatabase& db_;
  std::vector<std::string> words_;
  isc_tr_handle handle_ = 0;
};

}  // namespace korvane

#include "checks/database/FirebirdQuery.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/Convert.h"

namespace korvane {

namespace {

constexpr short kDialect = 3;
// Room for any number, date or time the server writes as text.
constexpr short kMinTextLength = 64;

XSQLDA* Sqlda(std::vector<char>& buf, short columns) {
  buf.assign(XSQLDA_LENGTH(columns), 0);
  auto* da = reinterpret_cast<XSQLDA*>(buf.data());
  da->version = SQLDA_VERSION1;
  da->sqln = columns;
  return da;
}

bool IsBlobLike(short sqltype) {
  const short t = static_cast<short>(sqltype & ~1);
  return t == SQL_BLOB || t == SQL_ARRAY;
}

}  // namespace

TFbQuery::TFbQuery(TFbDatabase& db, std::unique_ptr<TFbTransaction> transaction, std::string sql)
    : db_(db), transaction_(std::move(transaction)), sql_(std::move(sql)) {}

TFbQuery::~TFbQuery() {
  Free();
}

void TFbQuery::Free() {
  if (stmt_ == 0) return;
  ISC_STATUS_ARRAY status{};
  FbClient().dsql_free_statement(status, &stmt_, DSQL_drop);
  stmt_ = 0;
}

void TFbQuery::ExecQuery() {
  const TFbClientApi& api = FbClient();
  const std::vector<std::string> hidden = db_.Secrets();
  Free();
  columns_.clear();
  eof_ = true;
  ISC_STATUS_ARRAY status{};
  api.dsql_allocate_statement(status, db_.Handle(), &stmt_);
  CheckStatus(status, hidden);

  XSQLDA* da = Sqlda(sqlda_, 20);
  api.dsql_prepare(status, transaction_->Handle(), &stmt_, 0, sql_.c_str(), kDialect, da);
  CheckStatus(status, hidden);
  if (da->sqld > da->sqln) {
    const short n = da->sqld;
    da = Sqlda(sqlda_, n);
    api.dsql_describe(status, &stmt_, kDialect, da);
    CheckStatus(status, hidden);
  }

  // Every column but a blob is asked for as text: the server converts each
  // value in its own way, numbers in decimal, dates as yyyy-mm-dd.
  columns_.resize(static_cast<size_t>(da->sqld));
  for (short i = 0; i < da->sqld; ++i) {
    XSQLVAR& v = da->sqlvar[i];
    TColumn& c = columns_[static_cast<size_t>(i)];
    c.Name.assign(v.aliasname, static_cast<size_t>(std::max<short>(v.aliasname_length, 0)));
    if (!IsBlobLike(v.sqltype)) {
      v.sqltype = SQL_VARYING + 1;
      v.sqllen = std::max(v.sqllen, kMinTextLength);
      v.sqlscale = 0;
    }
    c.Data.assign(static_cast<size_t>(v.sqllen) + 2, 0);
    v.sqldata = c.Data.data();
    v.sqlind = &c.Null;
  }

  api.dsql_execute(status, transaction_->Handle(), &stmt_, kDialect, nullptr);
  CheckStatus(status, hidden);
  if (!columns_.empty()) {
    eof_ = false;
    Next();
  }
}

void TFbQuery::Next() {
  if (eof_) return;
  ISC_STATUS_ARRAY status{};
  auto* da = reinterpret_cast<XSQLDA*>(sqlda_.data());
  const ISC_STATUS rc = FbClient().dsql_fetch(status, &stmt_, kDialect, da);
  if (rc == 100) {
    eof_ = true;
    return;
  }
  CheckStatus(status, db_.Secrets());
}

std::string TFbQuery::FieldName(size_t i) const {
  return columns_.at(i).Name;
}

bool TFbQuery::IsNull(size_t i) const {
  return eof_ || columns_.at(i).Null < 0;
}

std::string TFbQuery::AsString(size_t i) const {
  const TColumn& c = columns_.at(i);
  if (IsNull(i)) return "";
  const auto* da = reinterpret_cast<const XSQLDA*>(sqlda_.data());
  if (IsBlobLike(da->sqlvar[i].sqltype))
    throw EFirebirdError("Type de colonne non pris en charge (BLOB) : " + c.Name, 0);
  const auto len = static_cast<size_t>(static_cast<unsigned char>(c.Data[0]) |
                                       (static_cast<unsigned char>(c.Data[1]) << 8));
  return std::string(c.Data.data() + 2, std::min(len, c.Data.size() - 2));
}

int32_t TFbQuery::AsInteger(size_t i) const {
  if (IsNull(i)) return 0;
  return StrToInt(Trim(AsString(i)));
}

TFbService::TFbService(const std::string& server, const std::string& user,
                       const std::string& password, bool legacyAuth)
    : hidden_{password} {
  const TFbClientApi& api = FbClient();
  const std::string name = server.empty() ? "service_mgr" : server + ":service_mgr";
  std::string spb;
  spb += static_cast<char>(isc_spb_version);
  spb += static_cast<char>(isc_spb_current_version);
  spb += static_cast<char>(isc_spb_user_name);
  spb += static_cast<char>(user.size());
  spb += user;
  spb += static_cast<char>(isc_spb_password);
  spb += static_cast<char>(password.size());
  spb += password;
  const std::string config = ClientConfig(legacyAuth);
  spb += static_cast<char>(isc_spb_config);
  spb += static_cast<char>(config.size());
  spb += config;
  ISC_STATUS_ARRAY status{};
  api.service_attach(status, static_cast<unsigned short>(name.size()), name.c_str(), &handle_,
                     static_cast<unsigned short>(spb.size()), spb.data());
  if (status[0] == 1 && status[1] != 0) handle_ = 0;
  CheckStatus(status, hidden_);
}

TFbService::~TFbService() {
  if (handle_ == 0) return;
  ISC_STATUS_ARRAY status{};
  FbClient().service_detach(status, &handle_);
}

namespace {

void AddSpbText(std::string& spb, char tag, const std::string& text) {
  spb += tag;
  spb += static_cast<char>(text.size() & 0xFF);
  spb += static_cast<char>((text.size() >> 8) & 0xFF);
  spb += text;
}

}  // namespace

void TFbService::AddUser(const std::string& user, const std::string& password) {
  std::string spb(1, static_cast<char>(isc_action_svc_add_user));
  AddSpbText(spb, isc_spb_sec_username, user);
  AddSpbText(spb, isc_spb_sec_password, password);
  ISC_STATUS_ARRAY status{};
  FbClient().service_start(status, &handle_, nullptr, static_cast<unsigned short>(spb.size()),
                           spb.data());
  std::vector<std::string> hidden = hidden_;
  hidden.push_back(password);
  CheckStatus(status, hidden);
}

std::string TFbService::GetEnv() {
  const TFbClientApi& api = FbClient();
  const char items[] = {isc_info_svc_get_env};
  std::array<char, 1024> buf{};
  ISC_STATUS_ARRAY status{};
  api.service_query(status, &handle_, nullptr, 0, nullptr, sizeof items, items,
                    static_cast<unsigned short>(buf.size()), buf.data());
  CheckStatus(status, hidden_);
  if (buf[0] != isc_info_svc_get_env)
    throw EFirebirdError("Réponse inattendue de isc_service_query", 0);
  const auto len = static_cast<size_t>(api.vax_integer(buf.data() + 1, 2));
  return std::string(buf.data() + 3, std::min(len, buf.size() - 3));
}

}  // namespace korvane

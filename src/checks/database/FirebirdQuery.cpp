/*
 * Runs one SQL statement on a Firebird connection through the client library's DSQL calls and
 * reads its result row by row. ExecQuery calls Prepare, BindColumns and Execute in that order.
 * Prepare allocates and describes the statement into the XSQLDA held in sqlda_. BindColumns points
 * each output variable of that XSQLDA at a buffer owned by columns_. Execute then runs the
 * statement and loads the first row. Next, AsString and AsInteger then read the current row from
 * those buffers through the same descriptor. Because the descriptor holds raw pointers into
 * columns_, that vector must keep its size between BindColumns and the next ExecQuery.
 */
#include "checks/database/FirebirdQuery.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/PeerText.h"
#include "checks/database/FirebirdValues.h"

namespace korvane {

namespace {

// Every prepare, describe, execute and fetch here uses this one SQL dialect.
constexpr short kDialect = 3;

// Sizes the buffer for `columns` output variables, zeroes it, and writes the header fields the
// server checks. The XSQLDA lives inside the vector's storage, so a later call on the same vector
// invalidates any pointer from an earlier call. This is why Prepare goes on with the pointer it
// gets back.
XSQLDA* Sqlda(std::vector<char>& buf, short columns) {
  buf.assign(XSQLDA_LENGTH(columns), 0);
  auto* da = reinterpret_cast<XSQLDA*>(buf.data());
  da->version = SQLDA_VERSION1;
  da->sqln = columns;
  return da;
}

// The low bit of sqltype only says whether the column may be NULL, so clearing it gives the plain
// type: SQL_VARYING + 1 becomes SQL_VARYING.
short BaseType(const XSQLVAR& v) {
  return static_cast<short>(v.sqltype & ~1);
}

// Copies the value out with memcpy so it reads correctly at any alignment of the column buffer and
// without type punning.
template <typename T>
T Read(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The statement's kind (isc_info_sql_stmt_*), 0 when the server does not say.
int StatementType(isc_stmt_handle* stmt, const std::vector<std::string>& hidden) {
  // The reply is laid out as the item tag, a two-byte little-endian length, and then the value in
  // that many bytes. For example, a reply of tag, 4, 0 is followed by a four-byte value starting
  // at offset 3.
  const char items[] = {isc_info_sql_stmt_type};
  std::array<char, 16> buf{};
  ISC_STATUS_ARRAY status{};
  const TFbClientApi& api = FbClient();
  api.dsql_sql_info(status, stmt, sizeof items, items, static_cast<short>(buf.size()), buf.data());
  CheckStatus(status, hidden);
  // A reply that does not begin with the item asked for, such as a truncation marker, is treated
  // as unknown.
  if (buf[0] != isc_info_sql_stmt_type) return 0;
  const short len = static_cast<short>(api.vax_integer(buf.data() + 1, 2));
  // Only a length from 1 to 4 bytes is decoded, which keeps the read inside the 16-byte buffer.
  if (len < 1 || len > 4) return 0;
  return static_cast<int>(api.vax_integer(buf.data() + 3, len));
}

}  // namespace

// No statement is allocated here. The handle stays 0 until ExecQuery, so a query that never runs
// frees nothing.
TFbQuery::TFbQuery(TFbDatabase& db, std::unique_ptr<TFbTransaction> transaction, std::string sql)
    : db_(db), transaction_(std::move(transaction)), sql_(std::move(sql)) {}

TFbQuery::~TFbQuery() {
  // Runs while transaction_ is still alive, because the members are destroyed only after this
  // body, so the statement is dropped before its transaction.
  Free();
}

// The status of the drop is ignored. Resetting the handle makes a second call do nothing.
void TFbQuery::Free() {
  if (stmt_ == 0) return;
  ISC_STATUS_ARRAY status{};
  FbClient().dsql_free_statement(status, &stmt_, DSQL_drop);
  stmt_ = 0;
}

void TFbQuery::ExecQuery() {
  // The connection's secrets are taken once and are masked in any error reported during this
  // execution.
  const std::vector<std::string> hidden = db_.Secrets();
  // A query may be run again. The previous statement and the previous row state are discarded
  // first.
  Free();
  columns_.clear();
  eof_ = true;
  singleton_ = false;
  // BindColumns must come before Execute, because both dsql_execute2 and dsql_fetch write straight
  // into the buffers it installs.
  XSQLDA* da = Prepare(hidden);
  BindColumns(*da);
  Execute(da, hidden);
}

XSQLDA* TFbQuery::Prepare(const std::vector<std::string>& hidden) {
  const TFbClientApi& api = FbClient();
  ISC_STATUS_ARRAY status{};
  api.dsql_allocate_statement(status, db_.Handle(), &stmt_);
  CheckStatus(status, hidden);

  // Starts with room for 20 columns. If the prepare reports more, as with 25 columns giving sqld
  // 25 > sqln 20, the descriptor is rebuilt for exactly 25 and described again.
  XSQLDA* da = Sqlda(sqlda_, 20);
  api.dsql_prepare(status, transaction_->Handle(), &stmt_, 0, sql_.c_str(), kDialect, da);
  CheckStatus(status, hidden);
  if (da->sqld > da->sqln) {
    const short n = da->sqld;
    da = Sqlda(sqlda_, n);
    api.dsql_describe(status, &stmt_, kDialect, da);
    CheckStatus(status, hidden);
  }
  return da;
}

// Every column is read in its own type and written as text later, in the
// program's forms rather than the server's.
void TFbQuery::BindColumns(XSQLDA& da) {
  // A VARCHAR buffer gets 2 extra bytes for the length prefix that comes before its text. For
  // example, sqllen 10 gives a 12-byte buffer. Clamping negative lengths and name sizes to 0 keeps
  // assign from being handed a huge size_t.
  columns_.resize(static_cast<size_t>(da.sqld));
  for (short i = 0; i < da.sqld; ++i) {
    XSQLVAR& v = da.sqlvar[i];
    TColumn& c = columns_[static_cast<size_t>(i)];
    c.Name.assign(v.aliasname, static_cast<size_t>(std::max<short>(v.aliasname_length, 0)));
    const size_t extra = BaseType(v) == SQL_VARYING ? 2 : 0;
    c.Data.assign(static_cast<size_t>(std::max<short>(v.sqllen, 0)) + extra, 0);
    // From here on, the descriptor points into c.Data and c.Null, so columns_ must not be resized
    // until the next ExecQuery.
    v.sqldata = c.Data.data();
    v.sqlind = &c.Null;
  }
}

void TFbQuery::Execute(XSQLDA* da, const std::vector<std::string>& hidden) {
  const TFbClientApi& api = FbClient();
  ISC_STATUS_ARRAY status{};
  // A statement with outputs that is not a cursor (an executable procedure,
  // a RETURNING clause) hands its one row over with the execution itself.
  const int type = da->sqld > 0 ? StatementType(&stmt_, hidden) : 0;
  // The type is asked for only when there are outputs. A statement without outputs is never
  // treated as a cursor or a singleton.
  const bool cursor = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
  if (da->sqld > 0 && !cursor) {
    api.dsql_execute2(status, transaction_->Handle(), &stmt_, kDialect, nullptr, da);
    CheckStatus(status, hidden);
    singleton_ = true;
    eof_ = false;
    return;
  }
  // Without outputs, eof_ stays true, so Eof holds at once and Next does nothing.
  api.dsql_execute(status, transaction_->Handle(), &stmt_, kDialect, nullptr);
  CheckStatus(status, hidden);
  if (!columns_.empty()) {
    eof_ = false;
    // Loads the first row. An empty result sets eof_ here.
    Next();
  }
}

void TFbQuery::Next() {
  if (eof_) return;
  // The singleton row was delivered by the execution itself, so the first Next after it ends the
  // result.
  if (singleton_) {
    eof_ = true;
    return;
  }
  ISC_STATUS_ARRAY status{};
  auto* da = reinterpret_cast<XSQLDA*>(sqlda_.data());
  const ISC_STATUS rc = FbClient().dsql_fetch(status, &stmt_, kDialect, da);
  // 100 is the fetch result for no further row. Any other failure is left to CheckStatus.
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
  // With no current row, every column reads as NULL. Otherwise a negative indicator, as written by
  // the server, marks NULL.
  return eof_ || columns_.at(i).Null < 0;
}

const XSQLVAR& TFbQuery::Var(size_t i) const {
  (void)columns_.at(i);  // the range check
  // columns_ and sqlvar have the same count, so the at() above rejects a bad index before the raw
  // index into the descriptor.
  return reinterpret_cast<const XSQLDA*>(sqlda_.data())->sqlvar[i];
}

std::string TFbQuery::TextOf(const XSQLVAR& v) {
  // The column's character set is the low byte of its subtype.
  const char* p = v.sqldata;
  // CHAR is passed on with its full declared length, trailing pad included. VARCHAR takes its
  // length from the two-byte prefix, capped at sqllen: a prefix of 4 with sqllen 10 gives the 4
  // bytes after the prefix.
  if (BaseType(v) == SQL_TEXT)
    return CharsetToWin1252(std::string_view(p, static_cast<size_t>(v.sqllen)),
                            v.sqlsubtype & 0xFF);
  const auto len = std::min<size_t>(Read<uint16_t>(p), static_cast<size_t>(v.sqllen));
  return CharsetToWin1252(std::string_view(p + 2, len), v.sqlsubtype & 0xFF);
}

std::string TFbQuery::BlobText(const XSQLVAR& v) {
  const TFbClientApi& api = FbClient();
  // The column holds only the blob's id. Its content is read through a separate blob handle in the
  // query's transaction.
  ISC_QUAD id = Read<ISC_QUAD>(v.sqldata);
  isc_blob_handle blob = 0;
  ISC_STATUS_ARRAY status{};
  api.open_blob2(status, db_.Handle(), transaction_->Handle(), &blob, &id, 0, nullptr);
  CheckStatus(status, db_.Secrets());
  std::string out;
  std::array<char, 8192> buf{};
  // A blob is read up to the bound and no further, however large it is.
  while (out.size() < kMaxBlobText) {
    // Each request is capped by what is left of the bound. With 30000 bytes already read, want is
    // 2765, so the loop stops at exactly kMaxBlobText.
    const auto want = static_cast<unsigned short>(std::min(buf.size(), kMaxBlobText - out.size()));
    unsigned short got = 0;
    const ISC_STATUS rc = api.get_segment(status, &blob, &got, want, buf.data());
    if (rc == isc_segstr_eof) break;
    // isc_segment means only part of a segment fit, yet that data is still good. For other
    // failures, the blob is closed with its own status so that the original error is the one
    // reported.
    if (rc != 0 && rc != isc_segment) {
      ISC_STATUS_ARRAY ignored{};
      api.close_blob(ignored, &blob);
      CheckStatus(status, db_.Secrets());
    }
    out.append(buf.data(), std::min<size_t>(got, want));
  }
  // The status of the close is not checked.
  api.close_blob(status, &blob);
  // A text blob is in its character set (the scale of its column says
  // which); any other blob gives its bytes as they are.
  return v.sqlsubtype == isc_blob_text ? CharsetToWin1252(out, v.sqlscale & 0xFF) : out;
}

// NULL and the state after the last row both give the empty text, before any type is looked at.
std::string TFbQuery::AsString(size_t i) {
  if (IsNull(i)) return "";
  const XSQLVAR& v = Var(i);
  const char* p = v.sqldata;
  switch (BaseType(v)) {
    case SQL_TEXT:
    case SQL_VARYING:
      return TextOf(v);
    case SQL_SHORT:
      return ScaledText(Read<int16_t>(p), v.sqlscale);
    case SQL_LONG:
      return ScaledText(Read<int32_t>(p), v.sqlscale);
    case SQL_INT64:
      return ScaledText(Read<int64_t>(p), v.sqlscale);
    case SQL_FLOAT:
      // FLOAT is written with 7 significant digits, DOUBLE with 15.
      return FloatText(Read<float>(p), 7);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return FloatText(Read<double>(p), 15);
    case SQL_TYPE_DATE:
      return DateText(Read<ISC_DATE>(p));
    case SQL_TYPE_TIME:
      return TimeText(Read<ISC_TIME>(p));
    case SQL_TIMESTAMP: {
      const auto ts = Read<ISC_TIMESTAMP>(p);
      return TimestampText(ts.timestamp_date, ts.timestamp_time);
    }
    case SQL_BOOLEAN:
      return BooleanText(*p != 0);
    case SQL_BLOB:
      return BlobText(v);
    // Types with no branch here, such as array columns and time zone types, raise an error with
    // code 0 that names the column.
    default:
      throw EFirebirdError("Type de colonne non pris en charge (" + std::to_string(BaseType(v)) +
                               ") : " + PeerText(columns_[i].Name),
                           0);
  }
}

int32_t TFbQuery::AsInteger(size_t i) const {
  if (IsNull(i)) return 0;
  const XSQLVAR& v = Var(i);
  const char* p = v.sqldata;
  switch (BaseType(v)) {
    case SQL_SHORT:
      return RoundScaledToInt32(Read<int16_t>(p), v.sqlscale);
    case SQL_LONG:
      return RoundScaledToInt32(Read<int32_t>(p), v.sqlscale);
    case SQL_INT64:
      return RoundScaledToInt32(Read<int64_t>(p), v.sqlscale);
    case SQL_FLOAT:
      return RoundFloatToInt32(Read<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return RoundFloatToInt32(Read<double>(p));
    case SQL_TEXT:
    case SQL_VARYING:
      // Surrounding blanks, including CHAR padding, are trimmed before the text is converted.
      return StrToInt(Trim(TextOf(v)));
    default:
      // Dates, times, booleans and blobs have no integer reading and end here.
      throw EConvertError("La colonne " + PeerText(columns_[i].Name) +
                          " ne se lit pas comme un entier");
  }
}

}  // namespace korvane

// A statement on a connection, owning the transaction it runs in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "checks/database/FirebirdClient.h"

namespace korvane {

class TFbQuery {
 public:
  TFbQuery(TFbDatabase& db, std::unique_ptr<TFbTransaction> transaction, std::string sql);
  ~TFbQuery();  // frees the statement, then the transaction (rolled back if active)
  TFbQuery(const TFbQuery&) = delete;
  TFbQuery& operator=(const TFbQuery&) = delete;

  const std::string& SQL() const { return sql_; }
  TFbTransaction& Transaction() { return *transaction_; }

  // Prepares and executes the statement in the (started) transaction and,
  // when it has columns, fetches the first row. An executable procedure's
  // outputs are the one row of its result.
  void ExecQuery();
  bool Eof() const { return eof_; }
  void Next();  // fetches the next row

  size_t FieldCount() const { return columns_.size(); }
  // A column's name as the server reports it: its alias when the statement
  // gives one.
  std::string FieldName(size_t i) const;
  bool IsNull(size_t i) const;
  // The value of the current row in the program's text forms
  // (FirebirdValues.h); NULL gives the empty text. A blob gives at most
  // kMaxBlobText bytes of its content.
  std::string AsString(size_t i);
  // The value as an integer: NULL gives 0; a number is rounded to the nearest
  // integer (halves to the even one); a text must read as a decimal integer;
  // a value beyond 32 bits, and any other type, raise EConvertError.
  int32_t AsInteger(size_t i) const;

  // The most of a blob's content read for one value: the longest text a
  // VARCHAR column holds.
  static constexpr size_t kMaxBlobText = 32765;

 private:
  void Free();
  // The steps of ExecQuery: the statement allocated and prepared (its output
  // descriptor large enough for every column), each column given its buffer,
  // then executed and the first row fetched.
  XSQLDA* Prepare(const std::vector<std::string>& hidden);
  void BindColumns(XSQLDA& da);
  void Execute(XSQLDA* da, const std::vector<std::string>& hidden);
  const XSQLVAR& Var(size_t i) const;
  std::string BlobText(const XSQLVAR& v);
  static std::string TextOf(const XSQLVAR& v);  // a CHAR or VARCHAR value

  TFbDatabase& db_;
  std::unique_ptr<TFbTransaction> transaction_;
  std::string sql_;
  isc_stmt_handle stmt_ = 0;
  std::vector<char> sqlda_;  // the XSQLDA of the output columns
  struct TColumn {
    std::string Name;
    std::vector<char> Data;
    short Null = 0;
  };
  std::vector<TColumn> columns_;
  bool eof_ = true;
  bool singleton_ = false;  // the one row came with the execution
};

}  // namespace korvane

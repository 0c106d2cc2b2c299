// The requests the status page answers, read from a stranger: the request's
// head only (no body is ever wanted), at most a fixed size, scanned once as
// it comes, and the answer built from a snapshot alone. Only GET and HEAD of
// "/" and "/metrics" are served; nothing a request says reaches a file, a
// command or a header of the answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/status/StatusSnapshot.h"

namespace korvane {

struct THttpRequest {
  std::string Method;  // "GET" or "HEAD" once read
  std::string Path;    // the target without its query
  std::string Accept;  // the Accept header's value, when one came
};

class TRequestReader {
 public:
  enum class State { NeedMore, Complete, Refused };

  explicit TRequestReader(size_t maxHead = 8192) : maxHead_(maxHead) {}

  // Takes the bytes that came; Complete once the head has ended, Refused with
  // Status() set as soon as the bytes cannot make a request that is served
  // (400 malformed, 405 another method, 404 another path, 413 a body, 431 a
  // head larger than the bound, 505 another version). Bytes after the end of
  // the head are not looked at.
  State Feed(std::string_view bytes);
  int Status() const { return status_; }
  const THttpRequest& Request() const { return request_; }

 private:
  State Refuse(int status);
  State Parse();

  size_t maxHead_;
  std::string head_;
  size_t scanned_ = 0;
  State state_ = State::NeedMore;
  int status_ = 0;
  THttpRequest request_;
};

// The whole answer to a request that was read, or a refusal with `status`
// (no request: what the reader refused, or 408 for one that did not come in
// time), each with Connection: close.
std::string AnswerRequest(const THttpRequest& request, const TStatusSnapshot& snapshot);
std::string AnswerRefusal(int status);

}  // namespace korvane

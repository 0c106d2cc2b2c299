// An HTTP/1.1 answer read as its bytes arrive, whatever pieces they come in:
// the status, the type of its content and its body, with a fixed length,
// in chunks or up to the end of the connection. Every byte is looked at a
// bounded number of times and what is kept is bounded, so a server that
// sends without end or in odd pieces costs the agent its time-out and a
// known amount of memory, never more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Exceptions.h"

namespace korvane {

// Bytes that are not an HTTP answer, or one cut short.
class EHttpAnswerError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EHttpAnswerError"; }
};

// A body longer than the caller accepts, by its announced length or by what
// has come.
class EHttpAnswerTooLong : public EHttpAnswerError {
 public:
  using EHttpAnswerError::EHttpAnswerError;
  const char* ClassName() const override { return "EHttpAnswerTooLong"; }
};

// What the header of an answer may hold in all, interim answers ("100
// Continue") included, and one line of it. Real headers take a few hundred
// bytes.
constexpr size_t kHttpHeaderMaxBytes = 64 * 1024;
constexpr size_t kHttpHeaderLineMaxBytes = 8 * 1024;

class THttpAnswerReader {
 public:
  explicit THttpAnswerReader(size_t maxBodyBytes) : maxBody_(maxBodyBytes) {}

  // Takes the next bytes of the answer; those after its end are ignored.
  // Raises EHttpAnswerTooLong or EHttpAnswerError.
  void Feed(std::string_view bytes);
  // The server closed the connection: the end of an answer without a length,
  // or an answer cut short (EHttpAnswerError).
  void Finish();

  [[nodiscard]] bool Done() const { return state_ == State::Done; }
  int Status() const { return status_; }
  const std::string& ContentType() const { return contentType_; }
  std::string& Body() { return body_; }

 private:
  enum class State {
    StatusLine,
    Header,
    FixedBody,
    BodyToClose,
    ChunkSize,
    ChunkData,
    ChunkEnd,
    Trailer,
    Done
  };

  // Gathers the line under way; true once it is whole (in line_, without its
  // line end). Advances `at` past what it took.
  bool TakeLine(std::string_view bytes, size_t& at, size_t maxLength);
  void TakeBodyBytes(std::string_view bytes, size_t& at, uint64_t& left);
  // The steps of Feed: body bytes go to the body as the state takes them;
  // anything else comes as lines, each bounded by LineLimit and handled
  // whole by OnLine.
  bool InBody() const;
  size_t LineLimit() const;
  void TakeBody(std::string_view bytes, size_t& at);
  void OnLine();
  void OnStatusLine();
  void OnHeaderLine();
  void OnHeaderEnd();
  void OnChunkSize();
  void AddToBody(std::string_view bytes);

  size_t maxBody_;
  State state_ = State::StatusLine;
  std::string line_;
  size_t headerBytes_ = 0;
  int status_ = 0;
  std::string contentType_;
  std::string lastHeader_;  // the name of the header line a folded line continues
  bool chunked_ = false;
  bool hasLength_ = false;
  uint64_t length_ = 0;  // the announced length, then what is left of the body or chunk
  std::string body_;
};

}  // namespace korvane

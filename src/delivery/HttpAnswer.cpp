/*
 * Runs THttpAnswerReader's state machine. Feed cuts the incoming bytes into lines, which OnLine
 * handles once whole, and into body bytes, which TakeBody appends within maxBody_. Lines are the
 * status, the headers, chunk sizes, chunk ends and trailers. line_ carries a partial line from one
 * Feed call to the next, and length_ counts down what is left of a fixed body or chunk.
 * headerBytes_ sums the bytes of every header, interim answers and trailers included. Finish must
 * be called when the connection closes, either to end a body read up to the close or to report a
 * cut answer.
 */
#include "delivery/HttpAnswer.h"

#include <algorithm>
#include <optional>

#include "base/Convert.h"
#include "base/PeerText.h"
#include "base/Win1252.h"

namespace korvane {
namespace {

// A chunk's size line holds a handful of hexadecimal digits and perhaps an
// extension nobody uses.
constexpr size_t kChunkSizeLineMax = 1024;
// What of a line an error message quotes.
constexpr size_t kQuotedMax = 60;

EHttpAnswerError Broken(const std::string& why) {
  return EHttpAnswerError("réponse HTTP incorrecte (" + why + ")");
}

std::string Quoted(std::string_view text) {
  return "\"" + PeerText(text.substr(0, kQuotedMax)) + (text.size() > kQuotedMax ? "…" : "") + "\"";
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A Content-Length value: one length, or the same length listed several
// times. Lengths that differ could make two readers see two answers.
uint64_t ContentLength(std::string_view value) {
  std::optional<uint64_t> length;
  // The loop runs while start <= size, so a trailing comma yields one more, empty item, which is
  // refused; "10, 10" gives 10, and "10, 12" is refused.
  for (size_t start = 0; start <= value.size();) {
    size_t end = value.find(',', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view item = TrimSpaces(value.substr(start, end - start));
    // At most 18 digits keeps n below 10^18, so the sum on the next lines cannot overflow
    // uint64_t.
    if (item.empty() || item.size() > 18 || !std::all_of(item.begin(), item.end(), IsDigit))
      throw Broken("longueur " + Quoted(value));
    uint64_t n = 0;
    for (const char c : item) n = n * 10 + static_cast<uint64_t>(c - '0');
    if (length && *length != n) throw Broken("longueurs différentes " + Quoted(value));
    length = n;
    start = end + 1;
  }
  return *length;
}

}  // namespace

bool THttpAnswerReader::TakeLine(std::string_view bytes, size_t& at, size_t maxLength) {
  const size_t lf = bytes.find('\n', at);
  const size_t end = lf == std::string_view::npos ? bytes.size() : lf;
  const bool inHeader =
      state_ == State::StatusLine || state_ == State::Header || state_ == State::Trailer;
  if (inHeader) {
    // The LF counts too. headerBytes_ is never reset, so interim answers, the final header and the
    // trailers all share one 64 KiB total.
    headerBytes_ += end - at + (lf == std::string_view::npos ? 0 : 1);
    if (headerBytes_ > kHttpHeaderMaxBytes)
      throw Broken("en-tête de plus de " + std::to_string(kHttpHeaderMaxBytes) + " octets");
  }
  line_.append(bytes.substr(at, end - at));
  at = lf == std::string_view::npos ? bytes.size() : lf + 1;
  // The CR is dropped only once the LF has come; until then it may be the last byte of the
  // gathered part.
  if (lf != std::string_view::npos && !line_.empty() && line_.back() == '\r') line_.pop_back();
  // Before its end has come, one byte more may still be the line's CR.
  const size_t allowed = lf == std::string_view::npos ? maxLength + 1 : maxLength;
  if (line_.size() > allowed)
    throw Broken("ligne de plus de " + std::to_string(maxLength) + " octets");
  if (lf == std::string_view::npos) return false;
  return true;
}

void THttpAnswerReader::AddToBody(std::string_view bytes) {
  // Written as a subtraction so the check cannot overflow; body_ never grows past maxBody_, so the
  // difference never wraps.
  if (bytes.size() > maxBody_ - body_.size())
    throw EHttpAnswerTooLong("corps de plus de " + std::to_string(maxBody_) + " octets");
  body_.append(bytes);
}

void THttpAnswerReader::TakeBodyBytes(std::string_view bytes, size_t& at, uint64_t& left) {
  // n is at most bytes.size() - at, so the cast loses nothing, and a piece that ends mid-body
  // leaves the rest in left.
  const size_t n = static_cast<size_t>(std::min<uint64_t>(left, bytes.size() - at));
  AddToBody(bytes.substr(at, n));
  at += n;
  left -= n;
}

void THttpAnswerReader::OnStatusLine() {
  // "HTTP/1.1 200 OK": the version, three digits, and a reason perhaps.
  const std::string_view line = line_;
  // "HTTP/1.1 200" (exactly 12 bytes) and "HTTP/1.0 404 Not Found" pass; "HTTP/1.1 200OK" fails
  // because byte 12 must be a space.
  const bool ok = line.size() >= 12 && line.substr(0, 7) == "HTTP/1." && IsDigit(line[7]) &&
                  line[8] == ' ' && IsDigit(line[9]) && IsDigit(line[10]) && IsDigit(line[11]) &&
                  (line.size() == 12 || line[12] == ' ');
  if (!ok) throw Broken("pas une réponse HTTP : " + Quoted(line));
  status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
  // Only a first digit of 0 gets here, as in "HTTP/1.1 099".
  if (status_ < 100) throw Broken("statut " + Quoted(line));
  if (status_ == 101) throw Broken("changement de protocole refusé");
  // Reset because an interim answer's header may already have set these before the final answer's
  // status line.
  contentType_.clear();
  lastHeader_.clear();
  chunked_ = hasLength_ = false;
  length_ = 0;
  state_ = State::Header;
}

void THttpAnswerReader::OnHeaderLine() {
  const std::string_view line = line_;
  // OnLine hands this function only non-empty lines, so front() is valid. A folded line continuing
  // any other header, or one with no header before it, is ignored.
  if (line.front() == ' ' || line.front() == '\t') {
    // A folded line continues the value of the line before it.
    if (SameText(lastHeader_, "Content-Type")) {
      contentType_ += ' ';
      contentType_ += TrimSpaces(line);
    } else if (SameText(lastHeader_, "Content-Length") ||
               SameText(lastHeader_, "Transfer-Encoding")) {
      throw Broken("ligne repliée " + Quoted(line));
    }
    return;
  }
  const size_t colon = line.find(':');
  // The name must be non-empty and without blanks: "Content-Length : 5" is refused.
  if (colon == 0 || colon == std::string_view::npos ||
      line.substr(0, colon).find_first_of(" \t") != std::string_view::npos)
    throw Broken("ligne d'en-tête " + Quoted(line));
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = TrimSpaces(line.substr(colon + 1));
  lastHeader_ = std::string(name);
  if (SameText(name, "Content-Type")) {
    contentType_ = std::string(value);
  } else if (SameText(name, "Content-Length")) {
    const uint64_t length = ContentLength(value);
    // A second Content-Length header must repeat the first one's length.
    if (hasLength_ && length != length_) throw Broken("longueurs différentes " + Quoted(value));
    hasLength_ = true;
    length_ = length;
  } else if (SameText(name, "Transfer-Encoding")) {
    // Only the chunked coding is taken: a compressed body was never asked for.
    if (!SameText(value, "chunked") || chunked_)
      throw Broken("codage de transfert non pris en charge " + Quoted(value));
    chunked_ = true;
  }
}

void THttpAnswerReader::OnHeaderEnd() {
  // A 1xx answer sends the reader back for the next status line, still counting header bytes
  // against the same bound.
  if (status_ < 200) {  // an interim answer: the real one follows
    state_ = State::StatusLine;
    return;
  }
  // 204 and 304 carry no body, even when a length is announced. A chunked coding wins over a
  // Content-Length given with it.
  if (status_ == 204 || status_ == 304) {
    state_ = State::Done;
  } else if (chunked_) {
    state_ = State::ChunkSize;
  } else if (hasLength_) {
    if (length_ > maxBody_)
      throw EHttpAnswerTooLong("longueur annoncée de " + std::to_string(length_) + " octets");
    // Reserving at most maxBody_ bytes, because of the check just above.
    body_.reserve(static_cast<size_t>(length_));
    state_ = length_ == 0 ? State::Done : State::FixedBody;
  } else {
    state_ = State::BodyToClose;
  }
}

void THttpAnswerReader::OnChunkSize() {
  const std::string_view line = line_;
  size_t i = 0;
  uint64_t size = 0;
  // The bound is checked at each digit, so a long run of digits stops early: with 100 bytes still
  // allowed, "fff" fails at its second digit (255).
  for (; i < line.size() && HexDigitValue(line[i]) >= 0; ++i) {
    size = size * 16 + static_cast<uint64_t>(HexDigitValue(line[i]));
    if (size > maxBody_ - body_.size())
      throw EHttpAnswerTooLong("corps de plus de " + std::to_string(maxBody_) + " octets");
  }
  const std::string_view rest = TrimSpaces(line.substr(i));
  // "1a" and "1a;name=x" are taken; "1a x", ";x" and an empty line are refused.
  if (i == 0 || (!rest.empty() && rest.front() != ';'))
    throw Broken("taille de morceau " + Quoted(line));
  length_ = size;
  // A zero size ends the data; trailer lines then follow up to a blank one.
  state_ = size == 0 ? State::Trailer : State::ChunkData;
}

bool THttpAnswerReader::InBody() const {
  return state_ == State::FixedBody || state_ == State::BodyToClose || state_ == State::ChunkData;
}

size_t THttpAnswerReader::LineLimit() const {
  return state_ == State::ChunkSize || state_ == State::ChunkEnd ? kChunkSizeLineMax
                                                                 : kHttpHeaderLineMaxBytes;
}

void THttpAnswerReader::TakeBody(std::string_view bytes, size_t& at) {
  if (state_ == State::BodyToClose) {
    AddToBody(bytes.substr(at));
    at = bytes.size();
    return;
  }
  TakeBodyBytes(bytes, at, length_);
  // A finished chunk still owes its CRLF (ChunkEnd) before the next size line.
  if (length_ == 0) state_ = state_ == State::FixedBody ? State::Done : State::ChunkEnd;
}

void THttpAnswerReader::OnLine() {
  switch (state_) {
    case State::StatusLine:
      // Blank lines before an answer are tolerated, as before a request.
      if (!line_.empty()) OnStatusLine();
      break;
    case State::Header:
      if (line_.empty())
        OnHeaderEnd();
      else
        OnHeaderLine();
      break;
    case State::Trailer:
      // Trailer lines are read for their length bound only; their content is not kept.
      if (line_.empty()) state_ = State::Done;
      break;
    case State::ChunkSize:
      OnChunkSize();
      break;
    case State::ChunkEnd:
      if (!line_.empty()) throw Broken("fin de morceau " + Quoted(line_));
      state_ = State::ChunkSize;
      break;
    default:
      break;
  }
}

void THttpAnswerReader::Feed(std::string_view bytes) {
  size_t at = 0;
  // Each pass moves at forward: body states are entered only with length_ above zero, and TakeLine
  // consumes up to an LF or the end. Bytes left after Done are ignored.
  while (at < bytes.size() && state_ != State::Done) {
    if (InBody()) {
      TakeBody(bytes, at);
    } else if (TakeLine(bytes, at, LineLimit())) {
      OnLine();
      // Cleared only after a whole line; a partial one stays in line_ for the next Feed.
      line_.clear();
    }
  }
}

void THttpAnswerReader::Finish() {
  if (state_ == State::BodyToClose) {
    state_ = State::Done;
    return;
  }
  if (state_ == State::Done) return;
  // headerBytes_ counts even blank lines before the status, so this message means that not one
  // byte arrived.
  if (state_ == State::StatusLine && headerBytes_ == 0)
    throw EHttpAnswerError("connexion fermée sans réponse");
  throw EHttpAnswerError("réponse HTTP incomplète (connexion fermée)");
}

}  // namespace korvane

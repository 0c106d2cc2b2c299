// Fuzz target of the reader of HTTP answers (libFuzzer). The answer is fed in
// pieces whose sizes the input chooses, then the connection is closed.
// Whatever the bytes and their pieces, reading ends with an answer or with one
// of the reader's two errors, whose message is free of control characters;
// the body never grows past the bound; an answer read is a final one (no
// interim or protocol change); and the pieces change nothing: the answer fed
// whole comes to the same. Anything else (another exception, a memory error,
// undefined behaviour, a long run, a large allocation) is a finding. Built and
// run by tests/fuzz/run.sh.
//
// An input is one byte choosing the bound of the body (a multiple of 64, 0
// included), one byte telling how many sizes of pieces follow (1 to 8), those
// sizes (a byte each, 1 to 256 bytes), and the answer; the pieces take the
// sizes in turn.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "delivery/HttpAnswer.h"

namespace {

struct Outcome {
  int Kind = 0;  // 0 read, 1 refused, 2 too long
  bool AtClose = false;
  int Status = 0;
  std::string ContentType;
  std::string Body;

  bool operator==(const Outcome& o) const {
    return Kind == o.Kind && AtClose == o.AtClose && Status == o.Status &&
           ContentType == o.ContentType && Body == o.Body;
  }
};

void CheckMessage(const korvane::Exception& e) {
  for (const char c : e.Message())
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
}

Outcome Read(size_t bound, const std::vector<std::string_view>& pieces) {
  korvane::THttpAnswerReader reader(bound);
  Outcome out;
  try {
    for (const std::string_view piece : pieces) {
      reader.Feed(piece);
      if (reader.Body().size() > bound) std::abort();
    }
    out.AtClose = true;
    reader.Finish();
    out.AtClose = false;
  } catch (const korvane::EHttpAnswerTooLong& e) {
    CheckMessage(e);
    if (reader.Body().size() > bound) std::abort();
    out.Kind = 2;
    return out;
  } catch (const korvane::EHttpAnswerError& e) {
    CheckMessage(e);
    if (reader.Body().size() > bound) std::abort();
    out.Kind = 1;
    return out;
  }
  if (!reader.Done() || reader.Body().size() > bound) std::abort();
  if (reader.Status() < 200 || reader.Status() > 999) std::abort();
  out.Status = reader.Status();
  out.ContentType = reader.ContentType();
  out.Body = reader.Body();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t bound = size_t{data[0]} * 64;
  const size_t sizeCount = data[1] % 8 + 1;
  if (size < 2 + sizeCount) return 0;
  std::vector<size_t> sizes;
  for (size_t i = 0; i < sizeCount; ++i) sizes.push_back(size_t{data[2 + i]} + 1);
  const std::string_view answer(reinterpret_cast<const char*>(data + 2 + sizeCount),
                                size - 2 - sizeCount);

  std::vector<std::string_view> pieces;
  for (size_t at = 0, i = 0; at < answer.size(); ++i) {
    const size_t n = std::min(sizes[i % sizes.size()], answer.size() - at);
    pieces.push_back(answer.substr(at, n));
    at += n;
  }
  const Outcome inPieces = Read(bound, pieces);
  const Outcome whole = Read(bound, {answer});
  if (!(inPieces == whole)) std::abort();
  return 0;
}

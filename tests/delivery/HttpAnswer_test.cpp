// The reader of HTTP answers: what it reads from whole answers, that the
// pieces the bytes come in never change what it reads or refuses, and the
// bounds of the header and of the body.
#include "delivery/HttpAnswer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/PeerText.h"

namespace korvane {
namespace {

// What reading an answer came to. Refusals are told apart by their kind and
// by when they came (while bytes were fed, or at the close); their messages
// are looked at by the tests that need them.
enum class Result { Read, Refused, TooLong };

struct Outcome {
  Result Kind = Result::Read;
  bool AtClose = false;  // a refusal raised by Finish(), not by Feed()
  bool DoneBeforeClose = false;
  int Status = 0;
  std::string ContentType;
  std::string Body;
  std::string Message;

  bool operator==(const Outcome& o) const {
    return Kind == o.Kind && AtClose == o.AtClose && DoneBeforeClose == o.DoneBeforeClose &&
           Status == o.Status && ContentType == o.ContentType && Body == o.Body;
  }
};

void PrintTo(const Outcome& o, std::ostream* os) {
  static const char* const kKinds[] = {"read", "refused", "too long"};
  *os << kKinds[static_cast<int>(o.Kind)] << (o.AtClose ? " at the close" : "")
      << (o.DoneBeforeClose ? " done before the close" : "") << " status " << o.Status << " type \""
      << o.ContentType << "\" body \"" << PeerText(o.Body) << "\" (" << o.Message << ")";
}

// Feeds `pieces` one after the other, then tells the reader the connection
// closed.
Outcome Read(size_t maxBody, const std::vector<std::string_view>& pieces) {
  THttpAnswerReader reader(maxBody);
  Outcome out;
  try {
    for (const std::string_view piece : pieces) reader.Feed(piece);
    out.DoneBeforeClose = reader.Done();
    out.AtClose = true;
    reader.Finish();
    out.AtClose = false;
    EXPECT_TRUE(reader.Done());
  } catch (const EHttpAnswerTooLong& e) {
    out.Kind = Result::TooLong;
    out.Message = e.Message();
    return out;
  } catch (const EHttpAnswerError& e) {
    out.Kind = Result::Refused;
    out.Message = e.Message();
    return out;
  }
  out.Status = reader.Status();
  out.ContentType = reader.ContentType();
  out.Body = reader.Body();
  return out;
}

Outcome ReadWhole(size_t maxBody, std::string_view answer) {
  return Read(maxBody, {answer});
}

// Every way of cutting `answer` in two, and the answer one byte at a time,
// must come to what the whole answer comes to. Past a few kilobytes the cuts
// are taken every few hundred bytes, which keeps the test quadratic in a
// small number.
void ExpectSameInAnyPieces(size_t maxBody, std::string_view answer, const Outcome& whole) {
  const size_t step = answer.size() <= 4096 ? 1 : 397;
  for (size_t cut = 0; cut <= answer.size(); cut += step) {
    const Outcome split = Read(maxBody, {answer.substr(0, cut), answer.substr(cut)});
    ASSERT_EQ(split, whole) << "cut after " << cut << " bytes";
  }
  std::vector<std::string_view> bytes;
  for (size_t i = 0; i < answer.size(); ++i) bytes.push_back(answer.substr(i, 1));
  EXPECT_EQ(Read(maxBody, bytes), whole) << "one byte at a time";
}

constexpr size_t kBound = 64;

TEST(HttpAnswerTest, WholeAnswersInAnyPieces) {
  const struct {
    const char* name;
    std::string answer;
    int status;
    std::string type;
    std::string body;
    bool toTheClose = false;  // done only once the server closed
  } cases[] = {
      {"fixed length",
       "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: 5\r\n"
       "Connection: close\r\n\r\nhello",
       200, "text/xml; charset=utf-8", "hello"},
      {"bytes after the end are not the body",
       "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloHTTP/1.1 500 Oops\r\n\r\n", 200, "",
       "hello"},
      {"fixed length of nothing", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 200, "", ""},
      {"the same length twice",
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\ncontent-length: 2 , 2\r\n\r\nok", 200, "", "ok"},
      {"chunked, extensions and trailers",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: text/plain\r\n\r\n"
       "5;name=value\r\nhello\r\nA ; x=\"y\"\r\n, world!!!\r\n0\r\nX-Trailer: 1\r\n"
       "Expires: never\r\n\r\nignored",
       200, "text/plain", "hello, world!!!"},
      {"chunked, names in any letter case, upper-case digits",
       "HTTP/1.1 500 Internal Server Error\r\ntransfer-encoding: Chunked\r\n"
       "CONTENT-TYPE: text/xml\r\n\r\n0000C\r\nfault: 12 b.\r\n0\r\n\r\n",
       500, "text/xml", "fault: 12 b."},
      {"to the close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the\r\nend", 200,
       "text/plain", "until the\r\nend", true},
      {"to the close, nothing", "HTTP/1.1 404 Not Found\r\n\r\n", 404, "", "", true},
      {"100 Continue before the answer",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 200, "",
       "ok"},
      {"interim answers keep nothing of their header",
       "HTTP/1.1 100 Continue\r\nX-A: 1\r\n\r\nHTTP/1.1 103 Early Hints\r\n"
       "Content-Type: wrong\r\nContent-Length: 99\r\n\r\nHTTP/1.1 201 Created\r\n\r\nnew",
       201, "", "new", true},
      {"line ends of a line feed alone",
       "HTTP/1.1 200 OK\nContent-Type: text/xml\nContent-Length: 3\n\nabc", 200, "text/xml", "abc"},
      {"line ends mixed, in chunks",
       "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\r\n\n3\nabc\r\n0\n\n", 200, "", "abc"},
      {"folded Content-Type",
       "HTTP/1.1 200 OK\r\nContent-Type: multipart/related;\r\n \tboundary=\"B\";\r\n"
       "\tstart=\"<env>\"\r\nContent-Length: 1\r\n\r\nx",
       200, "multipart/related; boundary=\"B\"; start=\"<env>\"", "x"},
      {"another header folded",
       "HTTP/1.1 200 OK\r\nX-Long: a\r\n b\r\nContent-Type: text/xml\r\nContent-Length: 1\r\n\r\nx",
       200, "text/xml", "x"},
      {"204 has no body", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n0123456789", 204,
       "", ""},
      {"304 has no body", "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n", 304,
       "", ""},
      {"a status without a reason", "HTTP/1.1 302\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n",
       302, "", ""},
      {"blank lines before the answer", "\r\n\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n!", 200,
       "", "!"},
      {"a body as long as the bound",
       "HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n" + std::string(kBound, 'b'), 200, "",
       std::string(kBound, 'b')},
      {"chunks adding up to the bound",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + std::string(32, 'c') +
           "\r\n20\r\n" + std::string(32, 'd') + "\r\n0\r\n\r\n",
       200, "", std::string(32, 'c') + std::string(32, 'd')},
      {"to the close, as long as the bound", "HTTP/1.1 200 OK\r\n\r\n" + std::string(kBound, 'e'),
       200, "", std::string(kBound, 'e'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome whole = ReadWhole(kBound, c.answer);
    EXPECT_EQ(whole.Kind, Result::Read) << whole.Message;
    EXPECT_EQ(whole.Status, c.status);
    EXPECT_EQ(whole.ContentType, c.type);
    EXPECT_EQ(whole.Body, c.body);
    EXPECT_EQ(whole.DoneBeforeClose, !c.toTheClose);
    ExpectSameInAnyPieces(kBound, c.answer, whole);
  }
}

// A header of `total` bytes in all, the status line and the blank line that
// ends it included, made of lines of at most `lineMax` bytes before their
// CR LF; the answer's body is "x".
std::string AnswerWithHeaderOf(size_t total, size_t lineMax = kHttpHeaderLineMaxBytes) {
  std::string header = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n";
  const std::string name = "X-Filler: ";
  while (header.size() + 2 < total) {
    const size_t left = total - header.size() - 2;  // what is left before the blank line
    // A line takes at least name + CR LF; keep enough for a last one.
    size_t line = std::min(left, lineMax + 2);
    if (left - line != 0 && left - line < name.size() + 2) line = left - (name.size() + 2);
    header += name + std::string(line - name.size() - 2, 'f') + "\r\n";
  }
  return header + "\r\nx";
}

// The header's bounds hold to the byte: all of it, interim answers included,
// and each of its lines.
TEST(HttpAnswerTest, TheHeaderIsBoundedToTheByte) {
  const std::string atBound = AnswerWithHeaderOf(kHttpHeaderMaxBytes);
  ASSERT_EQ(atBound.size(), kHttpHeaderMaxBytes + 1);
  EXPECT_EQ(ReadWhole(kBound, atBound).Body, "x");
  const std::string overBound = AnswerWithHeaderOf(kHttpHeaderMaxBytes + 1);
  ASSERT_EQ(overBound.size(), kHttpHeaderMaxBytes + 2);
  EXPECT_EQ(ReadWhole(kBound, overBound).Kind, Result::Refused);

  // Interim answers count towards the same bound.
  const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
  EXPECT_EQ(
      ReadWhole(kBound, interim + AnswerWithHeaderOf(kHttpHeaderMaxBytes - interim.size())).Body,
      "x");
  EXPECT_EQ(
      ReadWhole(kBound, interim + AnswerWithHeaderOf(kHttpHeaderMaxBytes - interim.size() + 1))
          .Kind,
      Result::Refused);

  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nX-Line: ";
  const size_t valueAtBound = kHttpHeaderLineMaxBytes - std::string("X-Line: ").size();
  for (const char* end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end == std::string("\n") ? "LF" : "CR LF");
    const std::string lineAtBound = head + std::string(valueAtBound, 'l') + end + "\r\nx";
    const Outcome read = ReadWhole(kBound, lineAtBound);
    EXPECT_EQ(read.Body, "x") << read.Message;
    ExpectSameInAnyPieces(kBound, lineAtBound, read);
    const std::string lineOverBound = head + std::string(valueAtBound + 1, 'l') + end + "\r\nx";
    const Outcome refused = ReadWhole(kBound, lineOverBound);
    EXPECT_EQ(refused.Kind, Result::Refused);
    ExpectSameInAnyPieces(kBound, lineOverBound, refused);
  }
}

TEST(HttpAnswerTest, RefusedAnswersInAnyPieces) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
  const struct {
    const char* name;
    std::string answer;
    Result kind;
    bool atClose;  // refused only once the connection closed
  } cases[] = {
      {"not HTTP", "SSH-2.0-OpenSSH_9.0\r\n", Result::Refused, false},
      {"another version", "HTTP/2 200 OK\r\n\r\n", Result::Refused, false},
      {"HTTP/1 without its minor version", "HTTP/1 200 OK\r\n\r\n", Result::Refused, false},
      {"status of two digits", "HTTP/1.1 20 OK\r\n\r\n", Result::Refused, false},
      {"status of four digits", "HTTP/1.1 2000 OK\r\n\r\n", Result::Refused, false},
      {"status with a letter", "HTTP/1.1 2x0 OK\r\n\r\n", Result::Refused, false},
      {"status below 100", "HTTP/1.1 099 Low\r\n\r\n", Result::Refused, false},
      {"status then a tab", "HTTP/1.1 200\tOK\r\n\r\n", Result::Refused, false},
      {"101 Switching Protocols", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n",
       Result::Refused, false},
      {"a header line without a colon", ok + "Content-Length 5\r\n\r\nhello", Result::Refused,
       false},
      {"a header line without a name", ok + ": 5\r\n\r\n", Result::Refused, false},
      {"a blank in a header's name", ok + "Content-Length : 5\r\n\r\nhello", Result::Refused,
       false},
      {"two different lengths", ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
       Result::Refused, false},
      {"two different lengths in one line", ok + "Content-Length: 5, 6\r\n\r\nhello!",
       Result::Refused, false},
      {"a length that is no number", ok + "Content-Length: five\r\n\r\n", Result::Refused, false},
      {"a negative length", ok + "Content-Length: -1\r\n\r\n", Result::Refused, false},
      {"an empty length", ok + "Content-Length:\r\n\r\n", Result::Refused, false},
      {"a length with an empty item", ok + "Content-Length: 5,\r\n\r\nhello", Result::Refused,
       false},
      {"a length of 19 digits", ok + "Content-Length: " + std::string(18, '0') + "5\r\n\r\nhello",
       Result::Refused, false},
      {"a folded length", ok + "Content-Length: 5\r\n 6\r\n\r\nhello", Result::Refused, false},
      {"a folded transfer coding", ok + "Transfer-Encoding: chunked\r\n gzip\r\n\r\n",
       Result::Refused, false},
      {"gzip", ok + "Transfer-Encoding: gzip\r\n\r\n", Result::Refused, false},
      {"gzip then chunks", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n", Result::Refused, false},
      {"chunked twice", ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
       Result::Refused, false},
      {"a chunk size that is no number", chunked + "zz\r\n", Result::Refused, false},
      {"an empty chunk size", chunked + "\r\n", Result::Refused, false},
      {"a blank before the chunk size", chunked + " 5\r\nhello\r\n0\r\n\r\n", Result::Refused,
       false},
      {"a letter after the chunk size", chunked + "5x\r\nhello\r\n0\r\n\r\n", Result::Refused,
       false},
      {"a chunk longer than its size", chunked + "5\r\nhello!\r\n0\r\n\r\n", Result::Refused,
       false},
      {"a chunk size line of a kilobyte",
       chunked + "5;" + std::string(1100, 'e') + "\r\nhello\r\n0\r\n\r\n", Result::Refused, false},
      {"a header of 70 000 bytes",
       ok +
           [] {
             std::string lines;
             for (int i = 0; i < 10; ++i) lines += "X-Filler: " + std::string(7000, 'f') + "\r\n";
             return lines;
           }() +
           "\r\n",
       Result::Refused, false},
      {"a line of 9 000 bytes", ok + "X-Long: " + std::string(9000, 'l') + "\r\n\r\n",
       Result::Refused, false},
      {"a status line of 9 000 bytes", "HTTP/1.1 200 " + std::string(9000, 'O') + "\r\n\r\n",
       Result::Refused, false},
      {"interim answers without end",
       [] {
         std::string s;
         while (s.size() <= kHttpHeaderMaxBytes) s += "HTTP/1.1 100 Continue\r\n\r\n";
         return s;
       }(),
       Result::Refused, false},
      {"blank lines without end", std::string(kHttpHeaderMaxBytes + 1, '\n'), Result::Refused,
       false},

      {"a length over the bound, no byte of the body come", ok + "Content-Length: 65\r\n\r\n",
       Result::TooLong, false},
      {"a length of 18 digits", ok + "Content-Length: 999999999999999999\r\n\r\n", Result::TooLong,
       false},
      {"a chunk over the bound, no byte of it come", chunked + "41\r\n", Result::TooLong, false},
      {"a chunk size of 40 digits", chunked + std::string(40, 'F') + "\r\n", Result::TooLong,
       false},
      {"chunks adding up over the bound",
       chunked + "20\r\n" + std::string(32, 'c') + "\r\n21\r\n" + std::string(33, 'd') +
           "\r\n0\r\n\r\n",
       Result::TooLong, false},
      {"a second chunk over the bound, no byte of it come",
       chunked + "20\r\n" + std::string(32, 'c') + "\r\n21\r\n", Result::TooLong, false},
      {"many small chunks adding up over the bound",
       chunked +
           [] {
             std::string s;
             for (size_t i = 0; i <= kBound; ++i) s += "1\r\nx\r\n";
             return s + "0\r\n\r\n";
           }(),
       Result::TooLong, false},
      {"to the close, over the bound", ok + "\r\n" + std::string(kBound + 1, 'e'), Result::TooLong,
       false},

      {"nothing at all", "", Result::Refused, true},
      {"blank lines alone", "\r\n\r\n", Result::Refused, true},
      {"cut in the status line", "HTTP/1.1 20", Result::Refused, true},
      {"cut in the header", ok + "Content-Length: 5\r\n", Result::Refused, true},
      {"cut after an interim answer", "HTTP/1.1 100 Continue\r\n\r\n", Result::Refused, true},
      {"cut in a fixed-length body", ok + "Content-Length: 5\r\n\r\nhell", Result::Refused, true},
      {"cut in a chunk", chunked + "5\r\nhel", Result::Refused, true},
      {"cut after a chunk", chunked + "5\r\nhello\r\n", Result::Refused, true},
      {"cut before the end of a chunk", chunked + "5\r\nhello", Result::Refused, true},
      {"cut in the trailer", chunked + "5\r\nhello\r\n0\r\nX-T: 1\r\n", Result::Refused, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome whole = ReadWhole(kBound, c.answer);
    EXPECT_EQ(whole.Kind, c.kind) << whole.Message;
    EXPECT_EQ(whole.AtClose, c.atClose) << whole.Message;
    EXPECT_FALSE(whole.Message.empty());
    EXPECT_FALSE(HasControlCharacter(whole.Message)) << whole.Message;
    ExpectSameInAnyPieces(kBound, c.answer, whole);
  }
}

// A body over the bound is refused from the header that announces it, before
// a byte of it is kept or even sent.
TEST(HttpAnswerTest, AnAnnouncedLengthOverTheBoundIsRefusedBeforeAnyByteOfTheBody) {
  const size_t bound = 1024 * 1024;
  THttpAnswerReader reader(bound);
  EXPECT_THROW(reader.Feed("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bound + 1) +
                           "\r\nContent-Type: application/octet-stream\r\n\r\n"),
               EHttpAnswerTooLong);
  EXPECT_TRUE(reader.Body().empty());
  EXPECT_LT(reader.Body().capacity(), bound);

  THttpAnswerReader chunks(bound);
  EXPECT_THROW(chunks.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                           std::string("100001\r\n") + std::string(1000, 'a') + "\r\n"),
               EHttpAnswerTooLong);
  EXPECT_TRUE(chunks.Body().empty());
}

// What a refusal quotes of the server's bytes reaches a log line: a line
// break or an escape sequence in them is made harmless, and a long line is
// quoted in part.
TEST(HttpAnswerTest, ARefusalQuotesTheServerHarmlessly) {
  const struct {
    const char* name;
    std::string answer;
    std::string quoted;  // what the message shows of the bytes
  } cases[] = {
      {"escape in the status line", "HTTP/1.1 2\x1B[2J\r\n\r\n", "HTTP/1.1 2\\x1B[2J"},
      {"line break in a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\rX-Evil: 1\r\n\r\n",
       "5 X-Evil: 1"},
      {"long status line", "NOT-HTTP " + std::string(200, 'z') + "\r\n",
       "NOT-HTTP " + std::string(51, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome read = ReadWhole(kBound, c.answer);
    ASSERT_EQ(read.Kind, Result::Refused);
    EXPECT_NE(read.Message.find(c.quoted), std::string::npos) << read.Message;
    EXPECT_FALSE(HasControlCharacter(read.Message)) << read.Message;
    EXPECT_LT(read.Message.size(), 160u) << read.Message;
  }
}

// Bytes fed once the answer is whole change nothing.
TEST(HttpAnswerTest, BytesAfterTheAnswerAreIgnored) {
  THttpAnswerReader reader(kBound);
  reader.Feed("HTTP/1.1 200 OK\r\nContent-Type: a/b\r\nContent-Length: 2\r\n\r\nok");
  ASSERT_TRUE(reader.Done());
  reader.Feed("HTTP/1.1 500 Oops\r\nContent-Type: c/d\r\n\r\nmore");
  reader.Feed(std::string(10 * kHttpHeaderMaxBytes, 'z'));
  reader.Finish();
  EXPECT_EQ(reader.Status(), 200);
  EXPECT_EQ(reader.ContentType(), "a/b");
  EXPECT_EQ(reader.Body(), "ok");
}

}  // namespace
}  // namespace korvane

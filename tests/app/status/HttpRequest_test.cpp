// The status page's request reader and answers: what a stranger may send, fed
// whole and byte by byte, and the answers' bytes.
#include "app/status/HttpRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

// One row of the table: the bytes a client sends, the state the reader must reach, and the status
// or path, each checked only in the state that carries it.
struct Case {
  const char* name;
  std::string bytes;
  TRequestReader::State state;
  int status;        // when refused
  const char* path;  // when complete
};

std::string Repeat(char c, size_t n) {
  return std::string(n, c);
}

// Rows holding a NUL are built with an explicit length, 19 and 24, because a plain literal would
// end at the NUL. In "head at the bound" the head is a 16-byte request line, 3 bytes of "A: ",
// 8169 letters and the closing 4 bytes, exactly 8192, so it is complete. One more letter makes
// 8193 and gives 431. A leading blank line ends the head before any request line, hence 400.
const Case kCases[] = {
    {"page", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", TRequestReader::State::Complete, 0, "/"},
    {"metrics, HTTP/1.0, bare LF", "GET /metrics HTTP/1.0\n\n", TRequestReader::State::Complete, 0,
     "/metrics"},
    {"head, query dropped", "HEAD /?refresh=1 HTTP/1.1\r\n\r\n", TRequestReader::State::Complete, 0,
     "/"},
    {"blank lines first: the head ends there", "\r\n\r\nGET / HTTP/1.1\r\n\r\n",
     TRequestReader::State::Refused, 400, ""},
    {"post", "POST / HTTP/1.1\r\n\r\n", TRequestReader::State::Refused, 405, ""},
    {"delete metrics", "DELETE /metrics HTTP/1.1\r\n\r\n", TRequestReader::State::Refused, 405, ""},
    {"other path", "GET /etc/passwd HTTP/1.1\r\n\r\n", TRequestReader::State::Refused, 404, ""},
    {"climbing path", "GET /../metrics HTTP/1.1\r\n\r\n", TRequestReader::State::Refused, 404, ""},
    {"absolute form", "GET http://x/ HTTP/1.1\r\n\r\n", TRequestReader::State::Refused, 400, ""},
    {"NUL in path", std::string("GET /\0 HTTP/1.1\r\n\r\n", 19), TRequestReader::State::Refused,
     400, ""},
    {"NUL in a header", std::string("GET / HTTP/1.1\r\nA: \0\r\n\r\n", 24),
     TRequestReader::State::Refused, 400, ""},
    {"no version", "GET /\r\n\r\n", TRequestReader::State::Refused, 400, ""},
    {"two blanks", "GET  / HTTP/1.1\r\n\r\n", TRequestReader::State::Refused, 400, ""},
    {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", TRequestReader::State::Refused, 505, ""},
    {"garbage", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15),
     TRequestReader::State::Refused, 400, ""},
    {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", TRequestReader::State::Refused,
     400, ""},
    {"folded header", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", TRequestReader::State::Refused, 400,
     ""},
    {"a body", "GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", TRequestReader::State::Refused,
     413, ""},
    {"a chunked body", "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
     TRequestReader::State::Refused, 413, ""},
    {"head at the bound", "GET / HTTP/1.1\r\nA: " + Repeat('a', 8192 - 23) + "\r\n\r\n",
     TRequestReader::State::Complete, 0, "/"},
    {"head past the bound", "GET / HTTP/1.1\r\nA: " + Repeat('a', 8192 - 22) + "\r\n\r\n",
     TRequestReader::State::Refused, 431, ""},
    {"huge head", "GET / HTTP/1.1\r\nA: " + Repeat('a', 1 << 20), TRequestReader::State::Refused,
     431, ""},
    {"unfinished", "GET / HTTP/1.1\r\nHost: x\r\n", TRequestReader::State::NeedMore, 0, ""},
};

TEST(RequestReader, EachRequestWholeAndByteByByte) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Whole and byte by byte must give the same state, so the result never depends on where the
    // bytes were cut.
    for (const bool byByte : {false, true}) {
      TRequestReader reader;
      TRequestReader::State state = TRequestReader::State::NeedMore;
      if (byByte) {
        // Feeding stops once the state leaves NeedMore, as a server stops reading; "a body" is
        // therefore refused at the end of its head, before "hello" is fed.
        for (size_t i = 0; i < c.bytes.size() && state == TRequestReader::State::NeedMore; ++i)
          state = reader.Feed(std::string_view(c.bytes).substr(i, 1));
      } else {
        state = reader.Feed(c.bytes);
      }
      // ASSERT ends the test at the first wrong state, before Status or Request is read for it.
      ASSERT_EQ(state, c.state) << (byByte ? "byte by byte" : "whole");
      if (state == TRequestReader::State::Refused) {
        EXPECT_EQ(reader.Status(), c.status);
      }
      if (state == TRequestReader::State::Complete) {
        EXPECT_EQ(reader.Request().Path, c.path);
      }
    }
  }
}

TEST(RequestReader, KeepsTheAcceptHeaderAndStopsAtTheEndOfTheHead) {
  TRequestReader reader;
  // The lower-case header name is still read as Accept, and the value loses the spaces around it
  // but keeps those inside; the request after the blank line is not taken.
  EXPECT_EQ(reader.Feed("GET /metrics HTTP/1.1\r\naccept:  text/plain; version=0.0.4 \r\n\r\n"
                        "POST / HTTP/1.1\r\n\r\n"),
            TRequestReader::State::Complete);
  EXPECT_EQ(reader.Request().Method, "GET");
  EXPECT_EQ(reader.Request().Accept, "text/plain; version=0.0.4");
  // Once complete, what comes is not read.
  EXPECT_EQ(reader.Feed(std::string(100000, 'x')), TRequestReader::State::Complete);
}

TEST(RequestAnswer, HeadIsTheGetWithoutItsBody) {
  TStatusSnapshot snapshot;
  snapshot.Host = "POSTE1";
  for (const char* path : {"/", "/metrics"}) {
    SCOPED_TRACE(path);
    const std::string get = AnswerRequest({"GET", path, ""}, snapshot);
    const std::string head = AnswerRequest({"HEAD", path, ""}, snapshot);
    // end is the offset just past the blank line, so get.substr(0, end) is the status line and
    // headers alone.
    const size_t end = get.find("\r\n\r\n") + 4;
    EXPECT_EQ(head, get.substr(0, end));
    // HEAD announces the length of the GET body, not zero.
    EXPECT_NE(head.find("Content-Length: " + std::to_string(get.size() - end) + "\r\n"),
              std::string::npos);
    EXPECT_NE(head.find("\r\nConnection: close\r\n"), std::string::npos);
  }
}

TEST(RequestAnswer, RefusalsGolden) {
  // Content-Length 23 is the body "405 Method Not Allowed\n": 3 digits, a space, 18 characters of
  // words and spaces, and the newline.
  EXPECT_EQ(AnswerRefusal(405),
            "HTTP/1.1 405 Method Not Allowed\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n"
            "Content-Length: 23\r\n"
            "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; "
            "base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
            "X-Content-Type-Options: nosniff\r\n"
            "Referrer-Policy: no-referrer\r\n"
            "Cache-Control: no-store\r\n"
            "Allow: GET, HEAD\r\n"
            "Connection: close\r\n\r\n"
            "405 Method Not Allowed\n");
  // rfind from position 0 only matches at the start, so this checks that the answer begins with
  // the status line.
  EXPECT_EQ(AnswerRefusal(408).rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u);
  EXPECT_EQ(AnswerRefusal(431).rfind("HTTP/1.1 431 Request Header Fields Too Large\r\n", 0), 0u);
}

TEST(RequestAnswer, MetricsFollowTheAcceptHeader) {
  const TStatusSnapshot snapshot;
  const struct {
    const char* accept;
    const char* type;
  } cases[] = {
      {"", "application/openmetrics-text; version=1.0.0; charset=utf-8"},
      {"*/*", "application/openmetrics-text; version=1.0.0; charset=utf-8"},
      {"text/plain", "text/plain; version=0.0.4; charset=utf-8"},
      {"application/openmetrics-text;version=1.0.0,text/plain;version=0.0.4;q=0.5",
       "application/openmetrics-text; version=1.0.0; charset=utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accept);
    const std::string answer = AnswerRequest({"GET", "/metrics", c.accept}, snapshot);
    EXPECT_NE(answer.find(std::string("\r\nContent-Type: ") + c.type + "\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace korvane

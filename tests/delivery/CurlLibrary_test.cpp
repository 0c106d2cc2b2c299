/*
 * Tests TCurlLibrary, which looks for libcurl under a list of file names only when first used, and
 * the TCurlEasy and TCurlSlist wrappers that run transfers through it. A library that cannot be
 * found raises ECurlLibraryError. Its message names every file tried, and the library keeps that
 * failure for later uses. A library that is found loads when the first easy handle is made and
 * carries a real HTTP transfer against a ScriptedServer on the loopback address. Transfer failures
 * come back as a CURLcode with the library's own text, not as exceptions.
 */
#include "delivery/CurlLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "delivery/CurlReady.h"
#include "fakes/ScriptedServer.h"
#include "platform/DynamicLibrary.h"

namespace korvane {
namespace {

using testkit::ScriptedServer;

TEST(CurlLibraryTest, AMissingLibraryIsRefusedWithTheSameClearErrorEveryTime) {
  const std::vector<std::string> names = {platform::ModuleFileName("korvane_no_such_curl"),
                                          platform::ModuleFileName("korvane_nor_this_one")};
  TCurlLibrary lib(names);
  std::string first;
  try {
    lib.Api();
    // Api() must throw here; getting to this line means one of the made-up names was loaded.
    FAIL() << "a missing library was loaded";
  } catch (const ECurlLibraryError& e) {
    first = e.Message();
  }
  // rfind(prefix, 0) == 0 checks that the message starts with the prefix: both names in the given
  // order, joined by ", ", then " : " and the loader's reason.
  EXPECT_EQ(first.rfind("Bibliothèque cliente HTTP/SMTP libcurl introuvable (" + names[0] + ", " +
                            names[1] + ") : ",
                        0),
            0u)
      << first;
  EXPECT_NE(first.find("korvane_no_such_curl"), std::string::npos) << first;
  EXPECT_FALSE(lib.Loaded());
  // The failure is kept: no second search, the same text.
  try {
    // Making an easy handle on a library that already failed throws the stored error again; it
    // does not search a second time.
    TCurlEasy easy(lib);
    FAIL() << "an easy handle without library";
  } catch (const ECurlLibraryError& e) {
    EXPECT_EQ(e.Message(), first);
  }
}

TEST(CurlLibraryTest, TheSystemsNameComesFirst) {
  const std::vector<std::string> names = CurlLibraryFileNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], platform::SystemLibraryFileName("curl", "4"));
}

// Write callback with libcurl's signature: it appends size * count bytes to the std::string given
// through CURLOPT_WRITEDATA and returns that count, which tells libcurl that every byte was taken.
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The library is loaded by the first use only, and then carries a transfer:
// the request a server received and the answer the handle collected.
TEST(CurlLibraryTest, LoadsAtFirstUseAndCarriesATransfer) {
  KORVANE_NEEDS_CURL();
  TCurlLibrary lib(CurlLibraryFileNames());
  EXPECT_FALSE(lib.Loaded());
  std::vector<std::string> request;
  ScriptedServer server([&request](ScriptedServer::Peer& peer) {
    // Reads request header lines until the blank line that ends them, or until the stream ends,
    // then sends a reply with a body of 5 bytes and closes the connection.
    for (std::optional<std::string> line = peer.ReadLine(); line && !line->empty();
         line = peer.ReadLine())
      request.push_back(*line);
    peer.Send(
        "HTTP/1.1 203 Non-Authoritative\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    peer.Close();
  });
  std::string body;
  {
    // The handle lives in its own scope, so it is gone before the server's end and the collected
    // body are checked.
    TCurlEasy easy(lib);
    EXPECT_TRUE(lib.Loaded());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/chemin";
    easy.SetOpt(CURLOPT_URL, url.c_str());
    // "*" skips any proxy that the environment sets, so the request reaches the loopback server.
    easy.SetOpt(CURLOPT_NOPROXY, "*");
    easy.SetOpt(CURLOPT_WRITEFUNCTION, &Collect);
    easy.SetOpt(CURLOPT_WRITEDATA, static_cast<void*>(&body));
    // The list is passed by pointer through CURLOPT_HTTPHEADER, so it must still exist when
    // Perform runs.
    TCurlSlist headers(easy.Api());
    headers.Append("X-Essai: oui");
    easy.SetOpt(CURLOPT_HTTPHEADER, headers.Get());
    const CURLcode rc = easy.Perform();
    ASSERT_EQ(rc, CURLE_OK) << easy.ErrorText(rc);
    // Expecting 203 rather than 200 shows that ResponseCode returns the status the server sent.
    EXPECT_EQ(easy.ResponseCode(), 203);
  }
  EXPECT_TRUE(server.Finished());
  EXPECT_EQ(body, "hello");
  ASSERT_FALSE(request.empty());
  EXPECT_EQ(request[0], "GET /chemin HTTP/1.1");
  EXPECT_NE(std::find(request.begin(), request.end(), "X-Essai: oui"), request.end());
}

// A refused connection is the library's failure with its own text, not an
// exception: the caller decides what it means.
TEST(CurlLibraryTest, ARefusedConnectionGivesTheLibrarysText) {
  KORVANE_NEEDS_CURL();
  TCurlEasy easy;
  const std::string url = "http://127.0.0.1:" + std::to_string(testkit::ClosedPort()) + "/";
  easy.SetOpt(CURLOPT_URL, url.c_str());
  easy.SetOpt(CURLOPT_NOPROXY, "*");
  const CURLcode rc = easy.Perform();
  EXPECT_EQ(rc, CURLE_COULDNT_CONNECT);
  EXPECT_FALSE(easy.ErrorText(rc).empty());
  EXPECT_TRUE(CurlLibrary().Loaded());
}

}  // namespace
}  // namespace korvane

// The client against the reference configuration service (tests/peers/
// soapservice.sh), a SOAP stack other than ours: every operation round-trips,
// and the requests it keeps show the bytes the client sent. The service runs
// on Linux only; these tests skip where its settings are absent.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "delivery/ConfigService.h"
#include "fakes/Peers.h"
#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"
#include "fakes/posix/PrivateSoapService.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testkit::PeerSettings;

// Each request's SOAPAction header is this namespace, then '#', then the operation name. The
// second test checks that header text literally.
const std::string kNs = "urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker";

// Runs only when the peer's settings are present. Each test works under dir_, where the tests use
// the files/, results/ and requests/ subdirectories. Names built from tag_ keep this test's files
// and captured requests apart from those of other tests and runs sharing the same service.
class ConfigServicePeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body. WhyNot gives the reason shown in the test output.
    if (!peer_.Ready()) GTEST_SKIP() << peer_.WhyNot();
    dir_ = peer_.Get("KORVANE_SOAP_DIR");
    // The process id plus the test name, e.g. "cs4242_EveryOperationRoundTrips", is unique for
    // each test and process. It prefixes every file name and needle below.
    tag_ = "cs" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  TKorvaneConfigService Client() {
    // The third field, the proxy setting, is left empty, so the call follows the station's own
    // configuration. The user agent text is checked byte for byte in the request the service
    // keeps.
    return TKorvaneConfigService({peer_.Get("KORVANE_SOAP_HOST"), "korvane/1.0.0.1", ""});
  }

  // The requests the service kept for `operation` that hold `needle`.
  std::vector<std::string> Captured(const std::string& operation, const std::string& needle) {
    // Only files named "<anything>-<operation>.http" count. For "isConfigFileAvailable" (21
    // characters), the name needs at least 27 characters. Its last 26 must be
    // "isConfigFileAvailable.http", and the character before them must be '-'. The dash keeps a
    // longer operation name that merely ends with the same text from matching.
    std::vector<std::string> found;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir_ + "/requests")) files.push_back(e.path());
    // directory_iterator gives no fixed order, so the names are sorted to make the order of the
    // returned requests repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
      const std::string name = p.filename().string();
      if (name.size() < operation.size() + 6 ||
          name.compare(name.size() - operation.size() - 5, std::string::npos,
                       operation + ".http") != 0 ||
          name[name.size() - operation.size() - 6] != '-')
        continue;
      const std::string text = testkit::ReadText(p.string());
      // The requests directory is shared by every caller of the service. The needle, which carries
      // tag_, keeps only this test's requests.
      if (text.find(needle) != std::string::npos) found.push_back(text);
    }
    return found;
  }

  // The three settings the tests read through Get. SetUp skips the test unless Ready reports them
  // available.
  PeerSettings peer_{"soapservice",
                     {"KORVANE_SOAP_HOST", "KORVANE_SOAP_DIR", "KORVANE_SOAP_SERVER"}};
  std::string dir_;
  std::string tag_;
};

// Turns local calendar fields into a time_t. tm_year counts from 1900 and tm_mon from 0. tm_isdst
// = -1 lets mktime decide whether summer time applies on that date.
time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// The service reads the file's modification time, so the test sets it to a known local time and
// expects the same wall-clock value back in both date forms.
TEST_F(ConfigServicePeerTest, EveryOperationRoundTrips) {
  const std::string name = tag_ + ".xml";
  // The content mixes CRLF line ends and bytes above 0x7F, so any re-encoding or line-end change
  // on the way back would fail the equality below.
  const std::string content = "<?xml version=\"1.0\"?>\r\n<K note=\"\xE9t\xE9 \x80\"/>\r\n";
  const std::string path = dir_ + "/files/" + name;
  testkit::WriteText(path, content);
  const time_t when = LocalTime(2024, 3, 15, 12, 0, 3);
  const utimbuf times{when, when};
  // utime sets the access and modification times together. Failing here would make every date
  // check below meaningless, so the test stops.
  ASSERT_EQ(::utime(path.c_str(), &times), 0);

  TKorvaneConfigService service = Client();
  EXPECT_TRUE(service.isConfigFileAvailable(name));
  EXPECT_FALSE(service.isConfigFileAvailable(tag_ + "-absent.xml"));
  EXPECT_EQ(service.GetConfigFileServerDateTime(name), "2024-03-15 12:00:03");
  // 45366 is the day number of 15 March 2024 in the double date form. The time 12:00:03 is 43203
  // seconds, so the fraction is 43203 / 86400, about 0.500035.
  EXPECT_NEAR(service.GetConfigFileServerDateTimeDouble(name), 45366 + 43203 / 86400.0, 1e-9);
  EXPECT_EQ(service.GetClientConfigFileFromServer(name).Bytes, content);
  // An absent file answers false to the availability question, but asking its date raises a SOAP
  // fault.
  EXPECT_THROW(service.GetConfigFileServerDateTimeDouble(tag_ + "-absent.xml"), ESOAPFault);

  // An upload replaces the copy, and its date is the time of storing.
  const std::string upload = std::string("nouveau\r\n\0\xFF fin", 15);
  // The upload is built with an explicit length of 15 so the NUL byte and the 0xFF after it are
  // part of the bytes sent, and the test can check they arrive on disk unchanged.
  service.SendClientConfigFileToServer(name, TSOAPAttachment{upload});
  EXPECT_EQ(testkit::ReadText(path), upload);
  EXPECT_EQ(service.GetClientConfigFileFromServer(name).Bytes, upload);
  // The stored copy is dated when the service stored it, so its date must be more than a day past
  // 15 March 2024, the date set on the file before.
  EXPECT_GT(service.GetConfigFileServerDateTimeDouble(name), 45366 + 1.0);

  const std::string result = tag_ + "_WSBB_status";
  EXPECT_TRUE(service.SendResultFileToServer(result, TSOAPAttachment{"&green ok\r\n"}));
  // A result file is stored under results/ by its own name, with its bytes unchanged.
  EXPECT_EQ(testkit::ReadText(dir_ + "/results/" + result), "&green ok\r\n");
}

// The bytes of a call as the service received them.
TEST_F(ConfigServicePeerTest, TheServiceKeepsTheBytesTheClientSent) {
  const std::string name = tag_ + "-\xE9.xml";  // "é" in Windows-1252
  TKorvaneConfigService service = Client();
  EXPECT_FALSE(service.isConfigFileAvailable(name));
  // The name crosses the wire in UTF-8, where é becomes the two bytes C3 A9. This is the form in
  // which it appears in the kept request.
  const std::string utf8 = tag_ + "-\xC3\xA9.xml";
  // The angle brackets make the needle match the element's whole text, not a longer name
  // containing it.
  const std::vector<std::string> plain = Captured("isConfigFileAvailable", ">" + utf8 + "<");
  ASSERT_EQ(plain.size(), 1u);
  const std::string& r = plain[0];
  // The body starts after the blank line that ends the HTTP header.
  const std::string body = r.substr(r.find("\r\n\r\n") + 4);
  // rfind with position 0 succeeds only at the start, so this checks that the request begins with
  // this request line.
  EXPECT_EQ(
      r.rfind("POST /bb_ConfigClient/Korvane_WebService.exe/soap/echoservice HTTP/1.1\r\n", 0), 0u)
      << r;
  EXPECT_NE(r.find("\r\nSOAPAction: \"" + kNs + "#isConfigFileAvailable\"\r\n"), std::string::npos);
  EXPECT_NE(r.find("\r\nContent-Type: text/xml\r\n"), std::string::npos) << r;
  EXPECT_NE(r.find("\r\nUser-Agent: korvane/1.0.0.1\r\n"), std::string::npos) << r;
  // The body the service received equals the envelope BuildSoapRequest makes for the same name, so
  // nothing was altered in transit.
  EXPECT_EQ(body, BuildSoapRequest("isConfigFileAvailable", name, nullptr).Body);

  const std::string result = tag_ + "_WSBB_r";
  // CRLF and a byte above 0x7F inside the attachment must reach the service raw.
  const std::string bytes = "ligne\r\n\x80";
  EXPECT_TRUE(service.SendResultFileToServer(result, TSOAPAttachment{bytes}));
  const std::vector<std::string> sent = Captured("SendResultFileToServer", ">" + result + "<");
  ASSERT_EQ(sent.size(), 1u);
  const std::string& m = sent[0];
  EXPECT_NE(m.find("\r\nContent-Type: multipart/related; boundary=\"MIME_boundary_"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("\"; type=\"text/xml\"; start=\"<"), std::string::npos) << m;
  // The attachment's href points to the MIME part that carries the bytes.
  const size_t href = m.find("<Attachment href=\"cid:");
  ASSERT_NE(href, std::string::npos) << m;
  // 22 is the length of `<Attachment href="cid:`. The 36 characters after it are taken as the
  // content id.
  const std::string cid = m.substr(href + 22, 36);
  // The part with that Content-ID holds the bytes exactly, followed by CRLF and the next boundary.
  EXPECT_NE(m.find("Content-ID: <" + cid + ">\r\n\r\n" + bytes + "\r\n--MIME_boundary_"),
            std::string::npos)
      << m;
}

TEST_F(ConfigServicePeerTest, AHangingServiceIsLeftAfterTheTimeout) {
  const std::string program = peer_.Get("KORVANE_SOAP_SERVER");
  // A service of its own, steered by the controls without disturbing others.
  testkit::PrivateSoapService own(program);
  ASSERT_TRUE(own.Started());
  own.Control("hang-isConfigFileAvailable", "30");
  own.Control("fault-GetConfigFileServerDateTimeDouble", "Service en maintenance");
  TSoapTimeouts waits;
  // CallMs bounds the whole call. The 900 to 5000 ms window below leaves room for scheduling delay
  // on a loaded machine.
  waits.CallMs = 1000;
  TKorvaneConfigService service({own.Host(), "k/1", ""}, waits);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(service.isConfigFileAvailable("a.xml"), ESOAPHTTPException);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  EXPECT_GE(ms, 900);
  EXPECT_LT(ms, 5000);
  // The same client's next call still reaches the service, and the fault's text arrives unchanged
  // as the exception message.
  try {
    service.GetConfigFileServerDateTimeDouble("a.xml");
    FAIL() << "no fault";
  } catch (const ESOAPFault& e) {
    EXPECT_EQ(e.Message(), "Service en maintenance");
  }
}

}  // namespace
}  // namespace korvane

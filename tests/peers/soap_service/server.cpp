// The reference configuration service for the delivery tests: the six
// operations of the configuration checker over a directory of files, on gSOAP
// (an independent SOAP stack; see service.h). Test peer only: built at test
// time by tests/peers/soapservice.sh, never linked into the agent.
//
//   korvane_soap_service DIR [PORT]
//
// listens on 127.0.0.1:PORT (0 or absent: a free port), writes the port it got
// to DIR/port once it listens, and serves one connection at a time. Layout of
// DIR:
//   files/NAME      the configuration files; a file's date is its modification
//                   time, answered as a day count since 1899-12-30 with the
//                   time of day as fraction, in local time
//   results/NAME    the result files received by SendResultFileToServer
//   requests/NNNN-OPERATION.http
//                   every request as received, HTTP header and body, numbered
//                   from 0001 ("unknown" when no operation was recognised);
//                   written before the operation runs (and before a hang)
//   control/        what a test writes to steer the next answers:
//     send-false-count      a number N: the next N SendResultFileToServer
//                           calls answer false and store nothing
//     hang-OPERATION        OPERATION waits before answering: the number of
//                           seconds in the file (empty: 120; at most 120), or
//                           until the file is removed or the client hangs up
//     fault-OPERATION       OPERATION answers a SOAP fault (HTTP 500) with
//                           the file's text, less its final line end, as
//                           fault string
//     download-body         GetClientConfigFileFromServer sends these bytes
//                           as its attachment instead of the stored file
//     download-none         GetClientConfigFileFromServer answers without
//                           attachment
// The service checks what a real one would refuse: the path of the endpoint
// (404 otherwise), the SOAPAction header (the namespace, "#" and the
// operation, in double quotes) and plain file names. A name it does not hold
// answers false from isConfigFileAvailable and a SOAP fault from the others.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "Korvane_ConfigChecker.nsmap"
#include "soapH.h"

namespace {

constexpr const char* kNamespace = "urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker";
constexpr const char* kPath = "/bb_ConfigClient/Korvane_WebService.exe/soap/echoservice";
constexpr int kMaxHangSeconds = 120;

std::string g_dir;
unsigned g_request_number = 0;
std::string g_capture;           // bytes of the current request as received
bool g_capture_written = false;  // the current request is in requests/ already
size_t (*g_socket_recv)(struct soap*, char*, size_t) = nullptr;

size_t CapturingRecv(struct soap* soap, char* buf, size_t len) {
  size_t n = g_socket_recv(soap, buf, len);
  g_capture.append(buf, n);
  return n;
}

std::string PathOf(const std::string& sub, const std::string& name) {
  return g_dir + "/" + sub + "/" + name;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void WriteCapture(const std::string& operation) {
  if (g_capture_written) return;
  g_capture_written = true;
  char name[32];
  std::snprintf(name, sizeof name, "%04u-", g_request_number);
  if (!WriteFile(PathOf("requests", name + operation + ".http"), g_capture)) {
    std::fprintf(stderr, "cannot write the request %s%s: %s\n", name, operation.c_str(),
                 std::strerror(errno));
  }
}

// The value of the request's SOAPAction header as sent (quotes included), or
// nothing when there is none.
std::optional<std::string> RawSoapAction() {
  size_t end = g_capture.find("\r\n\r\n");
  std::string head = g_capture.substr(0, end);
  std::istringstream lines(head);
  std::string line;
  const std::string key = "soapaction:";
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < key.size()) continue;
    std::string start = line.substr(0, key.size());
    std::transform(start.begin(), start.end(), start.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (start != key) continue;
    std::string value = line.substr(key.size());
    size_t first = value.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : value.substr(first);
  }
  return std::nullopt;
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Waits as control/hang-OPERATION asks: its seconds (bounded), until the file
// is removed, or until the client has closed the connection.
void HangIfAsked(struct soap* soap, const std::string& operation) {
  const std::string control = PathOf("control", "hang-" + operation);
  std::optional<std::string> text = ReadFile(control);
  if (!text) return;
  int seconds = std::atoi(text->c_str());
  if (seconds <= 0 || seconds > kMaxHangSeconds) seconds = kMaxHangSeconds;
  std::fprintf(stderr, "%04u %s: hanging up to %d s\n", g_request_number, operation.c_str(),
               seconds);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until && Exists(control)) {
    struct pollfd p {
      soap->socket, POLLIN, 0
    };
    if (::poll(&p, 1, 100) > 0) {
      char c;
      if ((p.revents & (POLLHUP | POLLERR)) ||
          ::recv(soap->socket, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
        std::fprintf(stderr, "%04u %s: the client hung up\n", g_request_number, operation.c_str());
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

// What every operation does first: records the request, checks the endpoint,
// the SOAPAction and the file name, then applies the hang and fault controls.
// Returns SOAP_OK or the error to answer.
int Begin(struct soap* soap, const std::string& operation, const std::string& name) {
  WriteCapture(operation);
  std::fprintf(stderr, "%04u %s(%s)\n", g_request_number, operation.c_str(), name.c_str());
  std::string path = soap->path;
  if (path != kPath) {
    std::fprintf(stderr, "%04u wrong path %s\n", g_request_number, path.c_str());
    return 404;
  }
  const std::string expected = std::string("\"") + kNamespace + "#" + operation + "\"";
  std::optional<std::string> action = RawSoapAction();
  if (!action || *action != expected) {
    std::string detail =
        "SOAPAction " + (action ? *action : std::string("missing")) + ", expected " + expected;
    std::fprintf(stderr, "%04u %s\n", g_request_number, detail.c_str());
    return soap_sender_fault(soap, "Wrong SOAPAction", soap_strdup(soap, detail.c_str()));
  }
  HangIfAsked(soap, operation);
  if (std::optional<std::string> fault = ReadFile(PathOf("control", "fault-" + operation))) {
    while (!fault->empty() && (fault->back() == '\n' || fault->back() == '\r')) fault->pop_back();
    return soap_receiver_fault(soap, soap_strdup(soap, fault->c_str()), nullptr);
  }
  if (!IsPlainName(name)) {
    return soap_sender_fault(soap, "Not a plain file name", soap_strdup(soap, name.c_str()));
  }
  return SOAP_OK;
}

int NoSuchFile(struct soap* soap, const std::string& name) {
  return soap_sender_fault(soap, "No such file", soap_strdup(soap, name.c_str()));
}

std::optional<time_t> ModificationTime(const std::string& name) {
  struct stat st {};
  if (::stat(PathOf("files", name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return st.st_mtim.tv_sec;
}

// Days from 1970-01-01 to the civil date y-m-d (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

// The modification time as a day count since 1899-12-30, local time.
double OleDate(time_t t) {
  struct tm lt {};
  localtime_r(&t, &lt);
  const long days = DaysFromCivil(lt.tm_year + 1900L, static_cast<unsigned>(lt.tm_mon + 1),
                                  static_cast<unsigned>(lt.tm_mday)) -
                    DaysFromCivil(1899, 12, 30);
  const int seconds = lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec;
  return static_cast<double>(days) + seconds / 86400.0;
}

std::string Bytes(const xsd__base64Binary& a) {
  if (a.__ptr == nullptr || a.__size <= 0) return std::string();
  return std::string(reinterpret_cast<const char*>(a.__ptr), static_cast<size_t>(a.__size));
}

// An attachment parameter must have travelled as a MIME part of a
// multipart/related request, referred to by cid.
int ReceivedAttachment(struct soap* soap, const xsd__base64Binary& a, std::string& bytes) {
  if (a.id == nullptr && a.__ptr == nullptr) {
    return soap_sender_fault(soap, "No attachment", nullptr);
  }
  // gSOAP gives a resolved part its content identifier; inline data has none.
  if (a.id == nullptr || soap->mime.list == nullptr) {
    return soap_sender_fault(soap, "The attachment is not a MIME part", nullptr);
  }
  bytes = Bytes(a);
  return SOAP_OK;
}

}  // namespace

int ns__isConfigFileAvailable(struct soap* soap, std::string Filename, bool& return_) {
  if (int e = Begin(soap, "isConfigFileAvailable", Filename)) return e;
  return_ = ModificationTime(Filename).has_value();
  std::fprintf(stderr, "%04u -> %s\n", g_request_number, return_ ? "true" : "false");
  return SOAP_OK;
}

int ns__GetConfigFileServerDateTime(struct soap* soap, std::string ClientFilename,
                                    std::string& return_) {
  if (int e = Begin(soap, "GetConfigFileServerDateTime", ClientFilename)) return e;
  std::optional<time_t> t = ModificationTime(ClientFilename);
  if (!t) return NoSuchFile(soap, ClientFilename);
  struct tm lt {};
  localtime_r(&*t, &lt);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &lt);
  return_ = text;
  return SOAP_OK;
}

int ns__GetConfigFileServerDateTimeDouble(struct soap* soap, std::string ClientFilename,
                                          double& return_) {
  if (int e = Begin(soap, "GetConfigFileServerDateTimeDouble", ClientFilename)) return e;
  std::optional<time_t> t = ModificationTime(ClientFilename);
  if (!t) return NoSuchFile(soap, ClientFilename);
  return_ = OleDate(*t);
  std::fprintf(stderr, "%04u -> %.10f\n", g_request_number, return_);
  return SOAP_OK;
}

int ns__GetClientConfigFileFromServer(struct soap* soap, std::string Filename,
                                      _AttachmentReference*& return_) {
  return_ = nullptr;  // no attachment: a nil element
  if (int e = Begin(soap, "GetClientConfigFileFromServer", Filename)) return e;
  if (Exists(PathOf("control", "download-none"))) {
    std::fprintf(stderr, "%04u -> no attachment\n", g_request_number);
    return SOAP_OK;
  }
  std::optional<std::string> body = ReadFile(PathOf("control", "download-body"));
  if (!body) {
    if (!ModificationTime(Filename)) return NoSuchFile(soap, Filename);
    body = ReadFile(PathOf("files", Filename));
    if (!body) return NoSuchFile(soap, Filename);
  }
  // The bytes go in a MIME part of their own after the envelope; the result
  // element refers to it by its content identifier.
  char* bytes = static_cast<char*>(soap_malloc(soap, body->size() + 1));
  std::memcpy(bytes, body->data(), body->size());
  char id[64];
  std::snprintf(id, sizeof id, "korvane-peer-%04u@127.0.0.1", g_request_number);
  soap_set_mime(soap, nullptr, nullptr);
  soap_set_mime_attachment(soap, bytes, body->size(), SOAP_MIME_BINARY, "application/octet-stream",
                           soap_strdup(soap, (std::string("<") + id + ">").c_str()), nullptr,
                           nullptr);
  return_ = soap_new__AttachmentReference(soap);
  return_->href = soap_strdup(soap, (std::string("cid:") + id).c_str());
  std::fprintf(stderr, "%04u -> %zu bytes\n", g_request_number, body->size());
  return SOAP_OK;
}

int ns__SendClientConfigFileToServer(struct soap* soap, std::string Filename,
                                     xsd__base64Binary Attachment, bool& return_) {
  if (int e = Begin(soap, "SendClientConfigFileToServer", Filename)) return e;
  std::string bytes;
  if (int e = ReceivedAttachment(soap, Attachment, bytes)) return e;
  return_ = WriteFile(PathOf("files", Filename), bytes);
  std::fprintf(stderr, "%04u -> stored %zu bytes: %s\n", g_request_number, bytes.size(),
               return_ ? "true" : "false");
  return SOAP_OK;
}

int ns__SendResultFileToServer(struct soap* soap, std::string FileName,
                               xsd__base64Binary Attachment, bool& return_) {
  if (int e = Begin(soap, "SendResultFileToServer", FileName)) return e;
  std::string bytes;
  if (int e = ReceivedAttachment(soap, Attachment, bytes)) return e;
  const std::string control = PathOf("control", "send-false-count");
  if (std::optional<std::string> count = ReadFile(control)) {
    int n = std::atoi(count->c_str());
    if (n > 0) {
      WriteFile(control, std::to_string(n - 1) + "\n");
      return_ = false;
      std::fprintf(stderr, "%04u -> false (as asked; %d more)\n", g_request_number, n - 1);
      return SOAP_OK;
    }
  }
  return_ = WriteFile(PathOf("results", FileName), bytes);
  std::fprintf(stderr, "%04u -> stored %zu bytes: %s\n", g_request_number, bytes.size(),
               return_ ? "true" : "false");
  return SOAP_OK;
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s DIR [PORT]\n", argv[0]);
    return 2;
  }
  g_dir = argv[1];
  const int port = argc == 3 ? std::atoi(argv[2]) : 0;
  for (const char* sub : {"files", "results", "requests", "control"}) {
    ::mkdir((g_dir + "/" + sub).c_str(), 0755);
  }

  struct soap soap;
  soap_init1(&soap, SOAP_C_UTFSTRING);
  soap_set_namespaces(&soap, namespaces);
  soap.bind_flags = SO_REUSEADDR;
  soap.recv_timeout = 10;  // a client that stops sending mid-request
  soap.send_timeout = 10;
  if (!soap_valid_socket(soap_bind(&soap, "127.0.0.1", port, 16))) {
    soap_print_fault(&soap, stderr);
    return 1;
  }
  struct sockaddr_in bound {};
  socklen_t len = sizeof bound;
  ::getsockname(soap.master, reinterpret_cast<struct sockaddr*>(&bound), &len);
  const unsigned actual = ntohs(bound.sin_port);
  {
    std::ofstream out(g_dir + "/port.tmp");
    out << actual << "\n";
  }
  std::rename((g_dir + "/port.tmp").c_str(), (g_dir + "/port").c_str());
  std::fprintf(stderr, "listening on 127.0.0.1:%u, files under %s\n", actual, g_dir.c_str());

  g_socket_recv = soap.frecv;
  soap.frecv = CapturingRecv;
  for (;;) {
    if (!soap_valid_socket(soap_accept(&soap))) {
      soap_print_fault(&soap, stderr);
      continue;
    }
    ++g_request_number;
    g_capture.clear();
    g_capture_written = false;
    if (soap_serve(&soap) != SOAP_OK) {
      WriteCapture("unknown");
      std::fprintf(stderr, "%04u answered with error %d: ", g_request_number, soap.error);
      soap_print_fault(&soap, stderr);
    }
    WriteCapture("unknown");
    soap_destroy(&soap);
    soap_end(&soap);
    std::fflush(stderr);
  }
}

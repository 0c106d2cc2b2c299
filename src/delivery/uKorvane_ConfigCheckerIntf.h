// The configuration service as the agent uses it: six operations over SOAP.
// A station keeps its check configuration files in step with the service's
// copies and sends it its status files. File names and texts are the agent's
// Windows-1252 text; the client converts them for the wire.
#pragma once

#include <cstddef>
#include <string>

#include "base/Exceptions.h"

namespace korvane {

// The HTTP transport failed: the service could not be reached, the
// connection broke or timed out, or the answer had an HTTP error status.
class ESOAPHTTPException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ESOAPHTTPException"; }
};

// The service answered with a SOAP fault; the message is the fault's text.
class ESOAPFault : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ESOAPFault"; }
};

// The service answered, but not with the XML the operation expects.
class ESOAPResponseError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ESOAPResponseError"; }
};

// Bytes travelling as a MIME part of a call, filled from a file or saved to
// one.
struct TSOAPAttachment {
  std::string Bytes;
  // True for the answer of a download that carried no attachment at all:
  // there is nothing to save, which the one who saves it reports.
  bool Absent = false;
};

// The service's operations, named and ordered as its contract has them. Every
// failure raises one of the errors above; no operation is retried here.
class IKorvane_ConfigChecker {
 public:
  virtual ~IKorvane_ConfigChecker() = default;

  // True when the service holds a file of that bare name.
  virtual bool isConfigFileAvailable(const std::string& Filename) = 0;
  // The date of the service's copy as the service writes it (never used by the
  // agent; part of the contract).
  virtual std::string GetConfigFileServerDateTime(const std::string& ClientFilename) = 0;
  // The date of the service's copy: days since 1899-12-30, local time.
  virtual double GetConfigFileServerDateTimeDouble(const std::string& ClientFilename) = 0;
  // The content of the service's copy. An answer without attachment gives
  // an attachment marked Absent.
  virtual TSOAPAttachment GetClientConfigFileFromServer(const std::string& Filename) = 0;
  virtual bool SendClientConfigFileToServer(const std::string& Filename,
                                            const TSOAPAttachment& Attachment) = 0;
  virtual bool SendResultFileToServer(const std::string& FileName,
                                      const TSOAPAttachment& Attachment) = 0;
};

// What the client of the service needs from the station's settings.
struct TConfigServiceSettings {
  std::string Host;       // ConfigServiceHost: a host name, with ":port" if not 80
  std::string UserAgent;  // the agent text: executable name "/" four-part version
  std::string Proxy;      // empty: the system's proxy configuration
};

// How long a call may take and how much it may receive. A service that
// accepts no connection, answers nothing or answers without end must never
// stop the agent for good. The answer is read once it is whole, in time and
// memory linear in its size, so the call's bound holds for the whole call.
struct TSoapTimeouts {
  long ConnectMs = 10000;  // to set up the connection
  long CallMs = 60000;     // the whole call, from connection to last byte
  // A longer answer is refused: by its announced length before its body is
  // read, else as soon as more has arrived. The largest answer is a
  // configuration file; real ones are tens of kilobytes, and 4 MiB is a
  // hundred times that. The received file is read whole as a document once,
  // at many times its size in memory, which this bound keeps within tens of
  // megabytes whatever the file holds.
  size_t MaxAnswerBytes = 4u << 20;
};

// The service's URL for a host: plain HTTP, fixed path.
std::string ConfigServiceUrl(const std::string& host);

}  // namespace korvane

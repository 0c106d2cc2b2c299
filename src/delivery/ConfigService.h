// The client of the configuration service: each operation one HTTP POST to
// the service's endpoint through the run-time-loaded HTTP library, with the
// agent text as User-Agent, the station's proxy, and bounded waits.
#pragma once

#include <memory>
#include <string>

#include "delivery/CurlLibrary.h"
#include "delivery/SoapWire.h"
#include "delivery/uKorvane_ConfigCheckerIntf.h"

namespace korvane {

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

class TKorvaneConfigService : public IKorvane_ConfigChecker {
 public:
  explicit TKorvaneConfigService(TConfigServiceSettings settings, TSoapTimeouts timeouts = {},
                                 TCurlLibrary& library = CurlLibrary());

  bool isConfigFileAvailable(const std::string& Filename) override;
  std::string GetConfigFileServerDateTime(const std::string& ClientFilename) override;
  double GetConfigFileServerDateTimeDouble(const std::string& ClientFilename) override;
  TSOAPAttachment GetClientConfigFileFromServer(const std::string& Filename) override;
  bool SendClientConfigFileToServer(const std::string& Filename,
                                    const TSOAPAttachment& Attachment) override;
  bool SendResultFileToServer(const std::string& FileName,
                              const TSOAPAttachment& Attachment) override;

  const TConfigServiceSettings& Settings() const { return settings_; }

 private:
  TSoapAnswer Call(const std::string& operation, const std::string& value,
                   const TSOAPAttachment* attachment);

  TConfigServiceSettings settings_;
  TSoapTimeouts timeouts_;
  TCurlLibrary& library_;
};

// The service bound to the endpoint of the settings' host. Callers obtain it
// anew before each call; nothing of a call survives into the next.
std::unique_ptr<IKorvane_ConfigChecker> ConfigService(const TConfigServiceSettings& settings);

}  // namespace korvane

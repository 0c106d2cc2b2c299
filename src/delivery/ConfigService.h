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

// How long a call may take. A service that accepts no connection, or
// answers nothing, must never stop the agent for good.
struct TSoapTimeouts {
  long ConnectMs = 10000;             // to set up the connection
  long CallMs = 60000;                // the whole call, from connection to last byte
  size_t MaxAnswerBytes = 64u << 20;  // a longer answer is refused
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

// The client of the configuration service: each operation one HTTP POST to
// the service's endpoint over the agent's own HTTP client, with the
// agent text as User-Agent, the station's proxy, and bounded waits.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/DateTime.h"
#include "delivery/SoapWire.h"
#include "delivery/uKorvane_ConfigCheckerIntf.h"

namespace korvane {

// Shared by the service calls of one timer tick. Once a call has given up on
// its time-out or could not reach the service at all (name, connection), the
// service is out of reach for the rest of the tick: every later call of the
// same tick fails at once with that call's error, so that a dead or hanging
// service costs a tick one call's bound, not one per call. The next tick
// tries again.
class TServiceCircuit {
 public:
  // The calls that follow belong to the tick started at `tick`; a tick other
  // than the current one starts with the service in reach again.
  void Enter(TDateTime tick);
  // The message of the error that put the service out of reach in this tick.
  const std::optional<std::string>& Broken() const { return broken_; }
  void Break(const std::string& message) { broken_ = message; }

 private:
  std::optional<TDateTime> tick_;
  std::optional<std::string> broken_;
};

class TKorvaneConfigService : public IKorvane_ConfigChecker {
 public:
  // With a circuit, the client gives up at once while it is broken and breaks
  // it when a call could not reach the service (see TServiceCircuit).
  explicit TKorvaneConfigService(TConfigServiceSettings settings, TSoapTimeouts timeouts = {},
                                 std::shared_ptr<TServiceCircuit> circuit = nullptr);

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
  std::shared_ptr<TServiceCircuit> circuit_;
};

// The service bound to the endpoint of the settings' host. Callers obtain it
// anew before each call; nothing of a call survives into the next.
std::unique_ptr<IKorvane_ConfigChecker> ConfigService(const TConfigServiceSettings& settings);

}  // namespace korvane

// The station's settings for the configuration service and the result
// e-mails, read from the section [Delivery] of the settings file beside the
// executable (korvane.ini):
//
//   [Delivery]
//   ConfigServiceHost=config.example.org     ; host, with ":port" when not 80
//   ResultMailFrom=korvane@station.example.org
//   ResultMailTo=bb@example.org; ops@example.org
//
// Without ConfigServiceHost the station works from its local check
// configuration files alone: no synchronisation, and a status file meant for
// the service stays in the external directory for the Big Brother client.
// ResultMailTo takes one or more addresses separated by "," or ";".
#pragma once

#include <string>

namespace korvane {

class TIniFile;

struct TDeliverySettings {
  std::string ConfigServiceHost;
  std::string ResultMailFrom;
  std::string ResultMailTo;
};

TDeliverySettings ReadDeliverySettings(const TIniFile& ini);

}  // namespace korvane

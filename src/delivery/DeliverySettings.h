// The station's settings for the configuration service and the result
// e-mails, read from the section [Delivery] of the settings file beside the
// executable (korvane.ini):
//
//   [Delivery]
//   ConfigServiceHost=config.example.org     ; host, with ":port" when not 80
//   ResultMailFrom=korvane@station.example.org
//   ResultMailTo=bb@example.org; ops@example.org
//   BBServer=bb.example.org                 ; see BBDelivery.h
//
// Without ConfigServiceHost the station works from its local check
// configuration files alone: no synchronisation, and a status file meant for
// the service stays in the external directory for the Big Brother client.
// ResultMailTo takes one or more addresses separated by "," or ";". The
// addresses are checked at start-up (CheckResultMailAddresses).
#pragma once

#include <string>
#include <vector>

namespace korvane {

class TIniFile;

struct TDeliverySettings {
  std::string ConfigServiceHost;
  std::string ResultMailFrom;
  std::string ResultMailTo;
  std::string BBServer;  // read by ParseBBServer
};

TDeliverySettings ReadDeliverySettings(const TIniFile& ini);

// What the check of the result e-mails' addresses found.
struct TMailAddressCheck {
  std::vector<std::string> Refusals;  // one French line per refusal, to be logged
  bool MailOff = false;               // no e-mail can go out with these settings
};

// Checks ResultMailFrom and each address of ResultMailTo (MailAddressFault).
// A refused recipient is taken out of ResultMailTo, so that the others still
// get the results. A refused sender, or recipients of which none is left,
// turns the e-mails off: nothing would go out, or only under a name that is
// not the station's.
TMailAddressCheck CheckResultMailAddresses(TDeliverySettings& settings);

}  // namespace korvane

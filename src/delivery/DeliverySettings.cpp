/*
 * Reads the four strings of [Delivery], each empty when absent, and checks the result e-mail
 * addresses. CheckResultMailAddresses edits the settings that ReadDeliverySettings returned,
 * leaving in ResultMailTo only the recipients that MailAddressFault accepts.
 */
#include "delivery/DeliverySettings.h"

#include "base/PeerText.h"
#include "delivery/SmtpMail.h"
#include "support/IniFile.h"

namespace korvane {

namespace {

constexpr const char* kSection = "Delivery";
constexpr const char* kMailOff = " - envoi des résultats par e-mail désactivé";

std::string Refusal(const std::string& fault, const char* key, const std::string& address) {
  // The address is shown escaped: a line break in it cannot start a log line.
  return "Adresse électronique refusée (" + fault + ") dans [" + kSection + "] " + key + ": \"" +
         PeerText(address) + "\"";
}

}  // namespace

TDeliverySettings ReadDeliverySettings(const TIniFile& ini) {
  TDeliverySettings s;
  s.ConfigServiceHost = ini.ReadString(kSection, "ConfigServiceHost", "");
  s.ResultMailFrom = ini.ReadString(kSection, "ResultMailFrom", "");
  s.ResultMailTo = ini.ReadString(kSection, "ResultMailTo", "");
  s.BBServer = ini.ReadString(kSection, "BBServer", "");
  return s;
}

TMailAddressCheck CheckResultMailAddresses(TDeliverySettings& settings) {
  TMailAddressCheck check;
  if (const std::string fault = MailAddressFault(settings.ResultMailFrom); !fault.empty()) {
    check.Refusals.push_back(Refusal(fault, "ResultMailFrom", settings.ResultMailFrom) + kMailOff);
    check.MailOff = true;
  }
  const std::vector<std::string> given = SplitAddresses(settings.ResultMailTo);
  std::string kept;
  for (const std::string& to : given) {
    if (const std::string fault = MailAddressFault(to); !fault.empty()) {
      check.Refusals.push_back(Refusal(fault, "ResultMailTo", to) + " - adresse écartée");
      continue;
    }
    kept += (kept.empty() ? "" : "; ") + to;
  }
  // A setting that splits into no address raises nothing here; only a list whose every address was
  // refused turns the e-mails off.
  if (!given.empty() && kept.empty()) {
    check.Refusals.push_back(std::string("Aucune adresse utilisable dans [") + kSection +
                             "] ResultMailTo" + kMailOff);
    check.MailOff = true;
  }
  // Written back even when nothing was refused, so the settings carry the rejoined list.
  settings.ResultMailTo = kept;
  return check;
}

}  // namespace korvane

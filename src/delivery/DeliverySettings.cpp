#include "delivery/DeliverySettings.h"

#include "support/IniFile.h"

namespace korvane {

namespace {
constexpr const char* kSection = "Delivery";
}

TDeliverySettings ReadDeliverySettings(const TIniFile& ini) {
  TDeliverySettings s;
  s.ConfigServiceHost = ini.ReadString(kSection, "ConfigServiceHost", "");
  s.ResultMailFrom = ini.ReadString(kSection, "ResultMailFrom", "");
  s.ResultMailTo = ini.ReadString(kSection, "ResultMailTo", "");
  return s;
}

}  // namespace korvane

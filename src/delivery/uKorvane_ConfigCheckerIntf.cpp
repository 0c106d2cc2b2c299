/*
 * Builds the configuration service's plain HTTP URL from a host name and optional port.
 */
#include "delivery/uKorvane_ConfigCheckerIntf.h"

namespace korvane {

std::string ConfigServiceUrl(const std::string& host) {
  return "http://" + host + "/bb_ConfigClient/Korvane_WebService.exe/soap/echoservice";
}

}  // namespace korvane

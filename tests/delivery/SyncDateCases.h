// Which way a check configuration file moves, by the dates of its two copies
// and the permission to upload: one table of cases, run against the fake
// service (ConfigSync_test.cpp) and against the reference service
// (DeliveryServicePosix_test.cpp).
#pragma once

#include <vector>

#include "base/DateTime.h"

namespace korvane::testkit {

enum class Moved { Nothing, Download, Upload };

struct TSyncDateCase {
  const char* Name;
  bool Local;  // the station holds the file
  TDateTime LocalDate;
  bool Remote;  // the service holds a copy
  TDateTime RemoteDate;
  bool AllowUpload;
  Moved Result;
};

inline std::vector<TSyncDateCase> SyncDateCases() {
  const auto at = [](int d, int h, int mi, int s) {
    return EncodeDateTime({2024, 3, d, h, mi, s, 0});
  };
  const TDateTime noon2 = at(5, 12, 0, 2);
  return {
      {"service newer", true, noon2, true, at(5, 12, 0, 4), false, Moved::Download},
      {"service newer, upload allowed", true, noon2, true, at(6, 8, 0, 0), true, Moved::Download},
      {"equal at two seconds", true, noon2, true, at(5, 12, 0, 3), true, Moved::Nothing},
      {"local newer, upload allowed", true, at(5, 12, 0, 4), true, noon2, true, Moved::Upload},
      {"local newer, upload not allowed", true, at(5, 12, 0, 4), true, noon2, false,
       Moved::Nothing},
      {"local missing", false, noon2, true, noon2, false, Moved::Download},
      {"local missing, upload allowed", false, noon2, true, noon2, true, Moved::Download},
      {"no service copy, upload allowed", true, noon2, false, noon2, true, Moved::Upload},
      {"no service copy, upload not allowed", true, noon2, false, noon2, false, Moved::Nothing},
  };
}

}  // namespace korvane::testkit

// The current user's Internet settings of a Windows station, replaced for one
// test: written where the system keeps them, the binary value
// DefaultConnectionSettings under the Internet Settings\Connections key of
// HKEY_CURRENT_USER (WinHTTP reads that value, not the ProxyEnable,
// ProxyServer and ProxyOverride values beside it), and the previous value put
// back when the object goes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::testkit {

class ScopedInternetSettings {
 public:
  // What the flags of the settings say is in use.
  static constexpr uint32_t kDirect = 1, kManualProxy = 2, kScript = 4, kAutoDetect = 8;

  ScopedInternetSettings();  // keeps the settings in place
  ~ScopedInternetSettings();
  ScopedInternetSettings(const ScopedInternetSettings&) = delete;
  ScopedInternetSettings& operator=(const ScopedInternetSettings&) = delete;

  // The settings as the system's dialog stores them: a version, a counter of
  // changes, the flags, then the proxy list, its exceptions and the script's
  // URL, each a length and its bytes. False when they could not be written.
  bool Write(uint32_t flags, const std::string& proxy, const std::string& bypass,
             const std::string& scriptUrl);

 private:
  std::optional<std::string> saved_;
  DWORD savedType_ = REG_BINARY;
  uint32_t changes_ = 0;
};

}  // namespace korvane::testkit

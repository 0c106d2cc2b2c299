// The services manager of a Firebird server: adding a user, and the server's
// root directory.
#pragma once

#include <string>
#include <vector>

#include "checks/database/FirebirdClient.h"

namespace korvane {

// A connection to the services manager of a server: the empty server name is
// the local server; any other is reached over TCP. Detached when it goes. It
// logs in with the modern authentication methods only (ClientConfig), unless
// `legacyAuth` allows the legacy one too.
class TFbService {
 public:
  TFbService(const std::string& server, const std::string& user, const std::string& password,
             bool legacyAuth);
  ~TFbService();
  TFbService(const TFbService&) = delete;
  TFbService& operator=(const TFbService&) = delete;

  // Adds a user through the security service.
  void AddUser(const std::string& user, const std::string& password);
  // The server's root directory (isc_info_svc_get_env).
  std::string GetEnv();

 private:
  isc_svc_handle handle_ = 0;
  std::vector<std::string> hidden_;
};

}  // namespace korvane

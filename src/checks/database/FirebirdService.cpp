/*
 * Attaches to a Firebird services manager, uses that one handle to add users and to read the
 * server's root directory, and detaches when the object goes away. The constructor builds a
 * service parameter block with the login and the client configuration. The later requests build
 * their own blocks with two-byte lengths. The login password is kept in hidden_ and passed with
 * every status check.
 */
#include "checks/database/FirebirdService.h"

#include <algorithm>
#include <array>

namespace korvane {

TFbService::TFbService(const std::string& server, const std::string& user,
                       const std::string& password, bool legacyAuth)
    : hidden_{password} {
  const TFbClientApi& api = FbClient();
  // The empty server name gives the bare service name. Any other name is joined with a colon, as
  // in "db1:service_mgr".
  const std::string name = server.empty() ? "service_mgr" : server + ":service_mgr";
  std::string spb;
  // In this attach block each value follows its tag and a single length byte.
  spb += static_cast<char>(isc_spb_version);
  spb += static_cast<char>(isc_spb_current_version);
  spb += static_cast<char>(isc_spb_user_name);
  spb += static_cast<char>(user.size());
  spb += user;
  spb += static_cast<char>(isc_spb_password);
  spb += static_cast<char>(password.size());
  spb += password;
  const std::string config = ClientConfig(legacyAuth);
  spb += static_cast<char>(isc_spb_config);
  spb += static_cast<char>(config.size());
  spb += config;
  ISC_STATUS_ARRAY status{};
  api.service_attach(status, static_cast<unsigned short>(name.size()), name.c_str(), &handle_,
                     static_cast<unsigned short>(spb.size()), spb.data());
  // A failed attach leaves no handle behind, so nothing is detached for it.
  if (status[0] == 1 && status[1] != 0) handle_ = 0;
  CheckStatus(status, hidden_);
}

TFbService::~TFbService() {
  // The status of the detach is ignored.
  if (handle_ == 0) return;
  ISC_STATUS_ARRAY status{};
  FbClient().service_detach(status, &handle_);
}

namespace {

// The length is written as two bytes, low byte first. A 300-byte text gives the bytes 0x2C and
// 0x01.
void AddSpbText(std::string& spb, char tag, const std::string& text) {
  spb += tag;
  spb += static_cast<char>(text.size() & 0xFF);
  spb += static_cast<char>((text.size() >> 8) & 0xFF);
  spb += text;
}

}  // namespace

void TFbService::AddUser(const std::string& user, const std::string& password) {
  std::string spb(1, static_cast<char>(isc_action_svc_add_user));
  AddSpbText(spb, isc_spb_sec_username, user);
  AddSpbText(spb, isc_spb_sec_password, password);
  ISC_STATUS_ARRAY status{};
  FbClient().service_start(status, &handle_, nullptr, static_cast<unsigned short>(spb.size()),
                           spb.data());
  // The new user's password joins the texts masked in an error, on top of the login password.
  std::vector<std::string> hidden = hidden_;
  hidden.push_back(password);
  CheckStatus(status, hidden);
}

std::string TFbService::GetEnv() {
  const TFbClientApi& api = FbClient();
  const char items[] = {isc_info_svc_get_env};
  std::array<char, 1024> buf{};
  ISC_STATUS_ARRAY status{};
  api.service_query(status, &handle_, nullptr, 0, nullptr, sizeof items, items,
                    static_cast<unsigned short>(buf.size()), buf.data());
  CheckStatus(status, hidden_);
  // The reply begins with the item asked for, then a two-byte length, then the text.
  if (buf[0] != isc_info_svc_get_env)
    throw EFirebirdError("Réponse inattendue de isc_service_query", 0);
  const auto len = static_cast<size_t>(api.vax_integer(buf.data() + 1, 2));
  // The length is capped at the buffer room after the three-byte header, so a reported 2000 gives
  // at most 1021 bytes.
  return std::string(buf.data() + 3, std::min(len, buf.size() - 3));
}

}  // namespace korvane

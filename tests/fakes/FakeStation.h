// A station whose name and remote session a test chooses, installed for the
// life of a scope.
#pragma once

#include <map>
#include <string>

#include "platform/Station.h"

namespace korvane::testkit {

class FakeStation : public platform::IStation {
 public:
  explicit FakeStation(std::string computerName = "PC042")
      : Computer(std::move(computerName)), previous_(platform::SetStation(this)) {}
  ~FakeStation() override { platform::SetStation(previous_); }
  FakeStation(const FakeStation&) = delete;
  FakeStation& operator=(const FakeStation&) = delete;

  // Enters a remote session from the client `client`.
  void RemoteFrom(const std::string& client) {
    Remote = true;
    Session[platform::kSessionClientName] = client;
  }

  std::string ComputerName() override { return Computer; }
  bool IsRemoteSession() override { return Remote; }
  bool QuerySessionInformation(uint8_t infoClass, std::string& text) override {
    const auto it = Session.find(infoClass);
    if (it == Session.end()) return false;
    text = it->second;
    return true;
  }

  std::string Computer;
  bool Remote = false;
  std::map<uint8_t, std::string> Session;

 private:
  platform::IStation* previous_;
};

}  // namespace korvane::testkit

// A configuration service held in memory: files with their dates, scripted
// answers and failures, and every call recorded. For the logic of
// synchronisation and forwarding; the tests against the real reference service
// prove the wire.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "delivery/ConfigSync.h"
#include "delivery/uKorvane_ConfigCheckerIntf.h"

namespace korvane::testkit {

class FakeConfigService {
 public:
  struct File {
    std::string Bytes;
    double Date = 0.0;          // days since 1899-12-30, local time
    bool NoAttachment = false;  // its download answers without attachment
  };
  std::map<std::string, File> Files;
  std::map<std::string, File> Results;  // accepted result files
  // The date the service gives a configuration file it receives.
  double UploadDate = 45000.5;
  // The next SendResultFileToServer answers, in order; true once they run out.
  std::vector<bool> SendResultAnswers;
  // An operation named here raises the error that the function makes.
  std::map<std::string, std::function<void()>> Failures;
  // Every call: "operation(name)".
  std::vector<std::string> Calls;
  // How many times the source was asked for the interface.
  int Obtained = 0;
  bool Unavailable = false;  // the source gives no interface

  TConfigServiceSource Source() {
    return [this]() -> std::unique_ptr<IKorvane_ConfigChecker> {
      ++Obtained;
      if (Unavailable) return nullptr;
      return std::make_unique<Client>(*this);
    };
  }

 private:
  class Client : public IKorvane_ConfigChecker {
   public:
    explicit Client(FakeConfigService& s) : s_(s) {}
    bool isConfigFileAvailable(const std::string& n) override {
      Enter("isConfigFileAvailable", n);
      return s_.Files.count(n) > 0;
    }
    std::string GetConfigFileServerDateTime(const std::string& n) override {
      Enter("GetConfigFileServerDateTime", n);
      return {};
    }
    double GetConfigFileServerDateTimeDouble(const std::string& n) override {
      Enter("GetConfigFileServerDateTimeDouble", n);
      return Held(n).Date;
    }
    TSOAPAttachment GetClientConfigFileFromServer(const std::string& n) override {
      Enter("GetClientConfigFileFromServer", n);
      const File& f = Held(n);
      return TSOAPAttachment{f.NoAttachment ? std::string() : f.Bytes, f.NoAttachment};
    }
    bool SendClientConfigFileToServer(const std::string& n, const TSOAPAttachment& a) override {
      Enter("SendClientConfigFileToServer", n);
      s_.Files[n] = File{a.Bytes, s_.UploadDate};
      return true;
    }
    bool SendResultFileToServer(const std::string& n, const TSOAPAttachment& a) override {
      Enter("SendResultFileToServer", n);
      bool ok = true;
      if (!s_.SendResultAnswers.empty()) {
        ok = s_.SendResultAnswers.front();
        s_.SendResultAnswers.erase(s_.SendResultAnswers.begin());
      }
      if (ok) s_.Results[n] = File{a.Bytes, 0.0};
      return ok;
    }

   private:
    void Enter(const std::string& op, const std::string& n) {
      s_.Calls.push_back(op + "(" + n + ")");
      const auto f = s_.Failures.find(op);
      if (f != s_.Failures.end()) f->second();
    }
    const File& Held(const std::string& n) {
      const auto f = s_.Files.find(n);
      if (f == s_.Files.end()) throw ESOAPFault("Fichier inconnu: " + n);
      return f->second;
    }
    FakeConfigService& s_;
  };
};

}  // namespace korvane::testkit

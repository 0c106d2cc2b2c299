// A configuration service of a test's own: the reference service
// (tests/peers/soapservice.sh builds it; KORVANE_SOAP_SERVER names it) started
// on a scratch directory, so that the controls a test writes steer no request
// of another test. Stopped by its process id when the object goes. POSIX only,
// as the reference service is.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "fakes/TestKit.h"
#include "platform/FileSystem.h"

namespace korvane::testkit {

class PrivateSoapService {
 public:
  explicit PrivateSoapService(const std::string& program) {
    (void)platform::CreateDirectories(dir_.file("files"));
    (void)platform::CreateDirectories(dir_.file("control"));
    pid_ = ::fork();
    if (pid_ == 0) {
      // What it prints goes to DIR/service.log, out of the test's output.
      const int log = ::open(Path("service.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (log >= 0) {
        ::dup2(log, 1);
        ::dup2(log, 2);
      }
      ::execl(program.c_str(), program.c_str(), dir_.path().c_str(), "0",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // It writes its port once it listens; bounded wait.
    for (int i = 0; i < 400 && port_.empty(); ++i) {
      port_ = ReadText(dir_.file("port"));
      while (!port_.empty() && (port_.back() == '\n' || port_.back() == '\r')) port_.pop_back();
      if (port_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~PrivateSoapService() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  PrivateSoapService(const PrivateSoapService&) = delete;
  PrivateSoapService& operator=(const PrivateSoapService&) = delete;

  bool Started() const { return !port_.empty(); }
  // The agent's host setting: "127.0.0.1:PORT".
  std::string Host() const { return "127.0.0.1:" + port_; }
  // files/, results/, requests/, control/ (tests/peers/README.md).
  std::string Path(const std::string& relative) const { return dir_.path() + "/" + relative; }
  void Control(const std::string& name, const std::string& text) {
    WriteText(Path("control/" + name), text);
  }
  // The requests it received for one operation.
  int Requests(const std::string& operation) const {
    int n = 0;
    (void)platform::ScanDirectory(
        Path("requests"),
        [&](std::string_view name) {
          const std::string suffix = "-" + operation + ".http";
          return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
        },
        [&](const platform::DirEntry&) { ++n; }, false);
    return n;
  }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  std::string port_;
};

}  // namespace korvane::testkit

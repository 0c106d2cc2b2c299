#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "base/Win1252.h"
#include "platform/Station.h"

namespace korvane::platform {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The first blank-separated word: both SSH_CONNECTION ("client port server
// port") and SSH_CLIENT ("client port port") begin with the client address.
std::string FirstWord(const std::string& text) {
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return text.substr(b, text.find(' ', b) - b);
}

class PosixStation : public IStation {
 public:
  std::string ComputerName() override {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
    std::string_view name(buf);
    name = name.substr(0, name.find('.'));  // a computer name never holds the domain
    // Upper case, as Windows gives its computer names, so that settings keyed
    // by a station's name (the logger configuration) read the same here.
    return UpperCase(Utf8ToWin1252(name));
  }

  bool IsRemoteSession() override {
    return !Env("SSH_CONNECTION").empty() || !Env("SSH_CLIENT").empty();
  }

  bool QuerySessionInformation(uint8_t infoClass, std::string& text) override {
    if (infoClass == kSessionClientName) {
      std::string address = FirstWord(Env("SSH_CONNECTION"));
      if (address.empty()) address = FirstWord(Env("SSH_CLIENT"));
      if (address.empty()) return false;
      text = Utf8ToWin1252(address);
      return true;
    }
    if (infoClass == kSessionUserName) {
      const passwd* pw = ::getpwuid(::getuid());
      if (!pw || !pw->pw_name) return false;
      text = Utf8ToWin1252(pw->pw_name);
      return true;
    }
    return false;
  }
};

}  // namespace

IStation& SystemStation() {
  static PosixStation station;
  return station;
}

}  // namespace korvane::platform

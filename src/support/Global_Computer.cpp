#include "support/Global_Computer.h"

#include <algorithm>

#include "base/Convert.h"
#include "platform/Station.h"
#include "support/Global_Utils.h"

namespace korvane {
namespace {

// The session classes whose value is a text: initial program, working
// directory, OEM id, user name, station name, domain, client name and client
// directory. The others are numbers or records.
bool IsTextClass(uint8_t infoClass) {
  static constexpr uint8_t kTextClasses[] = {0, 2, 3, 5, 6, 7, 10, 11};
  return std::find(std::begin(kTextClasses), std::end(kTextClasses), infoClass) !=
         std::end(kTextClasses);
}

std::string Cut(std::string text) {
  if (text.size() > kMaxStationNameLength) text.resize(kMaxStationNameLength);
  return text;
}

}  // namespace

bool IsRemoteSession() {
  return platform::Station().IsRemoteSession();
}

std::string QuerySessionString(uint8_t InfoClass) {
  if (!IsRemoteSession() || !IsTextClass(InfoClass)) return std::string();
  std::string text;
  if (!platform::Station().QuerySessionInformation(InfoClass, text)) return std::string();
  return Trim(text);
}

std::string TerminalClientName() {
  std::string name = QuerySessionString(platform::kSessionClientName);
  const size_t nul = name.find('\0');
  if (nul != std::string::npos) name.resize(nul);
  return name;
}

std::string StationName(bool UseTerminalClient, bool AddTSPrefix) {
  if (HasParam(kNoTerminalPrefixParam)) UseTerminalClient = AddTSPrefix = false;
  if (UseTerminalClient && IsRemoteSession()) {
    std::string name = TerminalClientName();
    if (AddTSPrefix) name = kTerminalClientPrefix + name;
    return Cut(name);
  }
  return Cut(platform::Station().ComputerName());
}

}  // namespace korvane

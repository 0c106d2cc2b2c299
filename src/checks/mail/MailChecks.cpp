#include "checks/mail/MailChecks.h"

#include <cstdint>
#include <exception>
#include <optional>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "checks/CheckHelpers.h"
#include "checks/CheckRun.h"
#include "checks/fCheck.h"
#include "checks/mail/Pop3Client.h"
#include "config/CheckConfig.h"
#include "logging/uApplicationLogger.h"

namespace korvane {

namespace {

constexpr int32_t kDefaultConnectTimeoutMs = 5000;

// PopSvr names the server, and may name its port after a colon ("mail:1110",
// "[::1]:1110"); without one the port is POP3's own, 110. An IPv6 address
// without brackets is all host.
void ReadServer(const std::string& text, TPop3Client& pop) {
  const auto invalid = [&text] { return EConvertError("Port POP invalide dans PopSvr : " + text); };
  std::string host = text;
  std::optional<std::string> port;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close != std::string::npos) {
      host = text.substr(1, close - 1);
      const std::string rest = text.substr(close + 1);
      if (!rest.empty() && rest[0] != ':') throw invalid();
      if (!rest.empty()) port = rest.substr(1);
    }
  } else if (const size_t colon = text.find(':');
             colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  pop.Host = host;
  if (!port) return;
  uint32_t n = 0;
  if (!TryDigitsToUInt32(*port, n) || n == 0 || n > 65535) throw invalid();
  pop.Port = static_cast<uint16_t>(n);
}

}  // namespace

int32_t PopConnectTimeOut(pugi::xml_node test) {
  int32_t ms = 0;
  if (!TryStrToInt(ChildText(test, "PopConnectTimeOut"), ms)) ms = 0;
  // A negative time cannot be waited: it counts as no setting, not as a
  // connection given up at once.
  return ms <= 0 ? kDefaultConnectTimeoutMs : ms;
}

void fCheck_Email_Count(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                        std::string& Result) {
  const std::string description = RequiredAttribute(test, "Description");
  // The client lives for this test alone, so none is ever left connected by an
  // earlier one.
  TPop3Client pop;
  ReadServer(RequiredChildText(test, "PopSvr"), pop);
  pop.Username = RequiredChildText(test, "PopUser");
  pop.Password = RequiredChildText(test, "PopPass");
  const int32_t connectTimeout = PopConnectTimeOut(test);
  Log("fCheck_Email_Count: " + description, LogLevel::Trace);

  try {
    pop.Connect(connectTimeout);
    const uint32_t count = pop.CheckMessages();
    Result = GradedLine(run, count, TestLabel + std::to_string(count));
    AddPerfData(run, test, std::to_string(count));
  } catch (const std::exception& e) {
    Result = "&red" + UpperCase(TestLabel + "Error detected(" + ErrorKind(e) + "): " + e.what() +
                                LimitsSuffix(run));
  }

  try {
    if (pop.Connected()) pop.Disconnect();
  } catch (const std::exception&) {
    Log("Déconnexion POP a échouée", LogLevel::Error);
  }
}

TCheckFamily MailFamily() {
  using TKind = TElementRule::TKind;
  return {{
              {30,
               {"TOTAL EMAIL COUNT",
                fCheck_Email_Count,
                {{"PopSvr", TKind::Required},
                 {"PopUser", TKind::Required},
                 {"PopPass", TKind::Required}}}},
          },
          {}};
}

}  // namespace korvane

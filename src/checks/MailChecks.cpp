/*
 * Counts the messages waiting in a POP3 mailbox and grades the count against the run's limits. The
 * client is created, filled from the test's required elements, connected and asked within one
 * call. Any error from connecting or counting becomes a red result line, and a disconnect is
 * attempted afterwards whatever happened.
 */
#include "checks/MailChecks.h"

#include <cstdint>
#include <exception>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "checks/CheckHelpers.h"
#include "checks/CheckRun.h"
#include "checks/Pop3Client.h"
#include "checks/fCheck.h"
#include "config/CheckConfig.h"
#include "logging/uApplicationLogger.h"

namespace korvane {

namespace {

constexpr int32_t kDefaultConnectTimeoutMs = 5000;

void Log(const std::string& message, uint8_t level) {
  AppLogger().Log(message, level, 0);
}

// PopConnectTimeOut in milliseconds; missing, empty, not an integer or 0 gives
// the default.
int32_t ConnectTimeout(pugi::xml_node test) {
  int32_t ms = 0;
  // A failed read leaves ms at 0, so an absent, empty or non-numeric value gives
  // kDefaultConnectTimeoutMs.
  if (!TryStrToInt(ChildText(test, "PopConnectTimeOut"), ms)) ms = 0;
  return ms == 0 ? kDefaultConnectTimeoutMs : ms;
}

}  // namespace

void fCheck_Email_Count(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                        std::string& Result) {
  // These reads come before the try, so a missing Description, PopSvr, PopUser or PopPass escapes
  // this routine instead of producing the red line.
  const std::string description = RequiredAttribute(test, "Description");
  // The client lives for this test alone, so none is ever left connected by an
  // earlier one.
  TPop3Client pop;
  pop.Host = RequiredChildText(test, "PopSvr");
  pop.Username = RequiredChildText(test, "PopUser");
  pop.Password = RequiredChildText(test, "PopPass");
  const int32_t connectTimeout = ConnectTimeout(test);
  Log("fCheck_Email_Count: " + description, 200);

  try {
    pop.Connect(connectTimeout);
    const uint32_t count = pop.CheckMessages();
    // ResultColor picks the colour from the count, the limits and the pre-test outcome. Example: a
    // count of 12 gives the label, then "12", then the limits suffix, all in upper case.
    Result = ResultColor(run, run.LimitYellow, run.LimitRed, count, run.PreTestPassed) +
             UpperCase(TestLabel + std::to_string(count) + LimitsSuffix(run));
    AddPerfData(run, test, std::to_string(count));
  } catch (const std::exception& e) {
    Result = "&red" + UpperCase(TestLabel + "Error detected(" + ErrorKind(e) + "): " + e.what() +
                                LimitsSuffix(run));
  }

  try {
    // A failed disconnect is only logged: Result keeps the line already set.
    if (pop.Connected()) pop.Disconnect();
  } catch (const std::exception&) {
    Log("Déconnexion POP a échouée", 5);
  }
}

}  // namespace korvane

/*
 * Runs the ping test: fCheck_Ping reads the host, the optional LimitClear and the reply time-out,
 * resolves the host to IPv4 addresses, and sends up to four echo requests to the first address.
 * Each reply goes through IdIcmpClientReply, which counts answered echoes in the run's TPingState
 * and logs a line. The count is then graded against the run's limits, or shown as clear when it
 * equals LimitClear. PingFamily registers the same routine for types 50 and 51.
 */
#include "checks/ping/PingChecks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/Convert.h"
#include "base/Win1252.h"
#include "checks/CheckHelpers.h"
#include "checks/CheckRun.h"
#include "checks/fCheck.h"
#include "config/CheckConfig.h"
#include "logging/uApplicationLogger.h"
#include "platform/Icmp.h"
#include "platform/Socket.h"

namespace korvane {

namespace {

constexpr int kRequests = 4;
constexpr int32_t kDefaultTimeoutMs = 250;
// A host name must resolve within this; a dead name server otherwise holds
// the whole tick.
constexpr int kResolveTimeoutMs = 5000;

// The reply time-out as written; missing or empty is the default. A negative
// time cannot be waited: it waits for nothing.
uint32_t ReplyTimeoutMs(pugi::xml_node test) {
  const std::string text = ChildText(test, "timeout");
  // StrToInt raises on text that is not an integer, which fails the test; "-10" is clamped to 0,
  // so each request waits for no reply.
  const int32_t ms = text.empty() ? kDefaultTimeoutMs : StrToInt(text);
  return static_cast<uint32_t>(std::max<int32_t>(ms, 0));
}

}  // namespace

TPingState& PingState(TCheckRun& run) {
  return run.FamilyStates.Get<TPingState>();
}

void IdIcmpClientReply(TCheckRun& run, const platform::EchoReply& reply) {
  if (reply.Status == platform::EchoStatus::Reply) ++PingState(run).PingCount;
  char line[256];
  std::snprintf(line, sizeof line, "%d - %u Bytes from %s: icmp_seq=%u ttl=%u Time: %u ms",
                static_cast<int>(reply.Status), reply.Bytes, reply.From.c_str(),
                static_cast<unsigned>(reply.Sequence), static_cast<unsigned>(reply.Ttl),
                reply.TimeMs);
  Log(line, LogLevel::Detail);
}

void fCheck_Ping(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                 std::string& Result) {
  Log("fCheck_Ping: Begin", LogLevel::Trace);
  const std::string host = RequiredChildText(test, "Pingip");
  // Empty: no clear rule. Read as a number now, so that a wrong setting fails
  // the test before any request goes out.
  const std::string limitClear = ChildText(test, "LimitClear");
  const int32_t clearCount = limitClear.empty() ? 0 : StrToInt(limitClear);
  const uint32_t timeoutMs = ReplyTimeoutMs(test);
  Log("fCheck_Ping: " + host, LogLevel::Trace);
  uint16_t& pingCount = PingState(run).PingCount;
  // The count is reset before any request goes out: the state is kept in the run, and a count left
  // over from an earlier ping test would otherwise add to this one.
  pingCount = 0;

  const std::vector<platform::IpAddress> addresses =
      platform::ResolveHost(host, kResolveTimeoutMs, platform::AddressWanted::IPv4Only);
  // Only the first resolved address is pinged.
  const std::unique_ptr<platform::IEchoClient> client =
      platform::Icmp().OpenEchoClient(addresses.front());
  for (int i = 0; i < kRequests; ++i) {
    const platform::EchoReply reply = client->Echo(timeoutMs);
    // A NotEcho answer stops the series, and any requests not yet sent count as unanswered.
    if (reply.Status == platform::EchoStatus::NotEcho) {
      Log("Ping sans réponse (Erreur Non-Echo) vers " + host, LogLevel::Warning);
      break;
    }
    IdIcmpClientReply(run, reply);
  }

  const std::string count = std::to_string(pingCount);
  // With LimitClear 4 and all four replies answered, the line is &clear instead of a graded
  // colour; with 3 replies it is graded as usual.
  const bool clear = !limitClear.empty() && clearCount == pingCount;
  Result = clear ? "&clear" + UpperCase(TestLabel + count + LimitsSuffix(run))
                 : GradedLine(run, pingCount, TestLabel + count);
  if (!limitClear.empty()) Result += " C[" + limitClear + "]";
  AddPerfData(run, test, count);
  Log("fCheck_Ping: End", LogLevel::Trace);
}

TCheckFamily PingFamily() {
  using TKind = TElementRule::TKind;
  const std::vector<TElementRule> read = {{"Pingip", TKind::Required},
                                          {"LimitClear", TKind::OptionalInteger},
                                          {"timeout", TKind::OptionalInteger}};
  return {{
              {50, {"Command PING", fCheck_Ping, read}},
              {51, {"Command PING", fCheck_Ping, read}},
          },
          {}};
}

}  // namespace korvane

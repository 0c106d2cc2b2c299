// Direct delivery of published status files to a Big Brother compatible
// server, for stations without a Big Brother client (or beside one):
//
//   [Delivery]
//   BBServer=bb.example.org        ; host, with ":port" when not 1984
//
// Each status file goes as one status message and, when it has performance
// entries, one data message, each over a connection of its own as the
// protocol expects: connect, send, end the sending side, and wait for the
// server to close, which it does once it has taken the message. Every step is
// bounded, a server that did not take a message ends the deliveries of that
// tick, so a dead or hanging server costs a tick one message's bounds, and
// all of a tick's deliveries share one budget, so a server that takes each
// message just within its bounds cannot stretch a tick either
// (TBBTickState). The status file itself stays in the external directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "base/StringList.h"
#include "platform/Deadline.h"
#include "platform/Outcome.h"

namespace korvane {

inline constexpr uint16_t kBBDefaultPort = 1984;

struct TBBServer {
  std::string Host;
  uint16_t Port = kBBDefaultPort;
};

// The setting's value read as "host", "host:port", "[address]" or
// "[address]:port" (an IPv6 address). Nothing, with `fault` set to a French
// reason, when it is malformed: a blank or control character, an empty host,
// a port that is not a number from 1 to 65535. An empty value is no server
// and no fault.
std::optional<TBBServer> ParseBBServer(std::string_view text, std::string& fault);

// The French line that refuses the setting `text` for `fault`, for the log
// and the configuration check.
std::string BBServerRefusal(std::string_view text, const std::string& fault);

// "host:port" for messages.
std::string BBServerText(const TBBServer& server);

// The bounds of one message, in milliseconds. Each step waits at most its
// own bound: a message costs at most their sum. Ten seconds each leave a
// slow wide-area link room, and keep a dead server from taking more than a
// fraction of the one-minute tick.
struct TBBTimeouts {
  int ResolveMs = 10000;  // the server's name looked up
  int ConnectMs = 10000;  // the connection set up
  int SendMs = 10000;     // the message taken by the network
  int CloseMs = 10000;    // the server's close, once it has the whole message
};

// Sends `message` to `server` over a connection of its own and waits for the
// server to close it. The server answers nothing to a status or data
// message: whatever it sends is read and dropped, at most a few KiB of it, so
// a server that talks without end cannot hold the agent. The failure's
// reason is French text, control characters escaped.
platform::Outcome SendBBMessage(const TBBServer& server, std::string_view message,
                                const TBBTimeouts& waits = {});

// The server's state within one tick: once a message could not be delivered,
// the tick's further files fail at once with the same reason; and the tick's
// messages together get at most the budget, each one's bounds cut to what is
// left of it. A new tick starts with the server in reach and a full budget.
class TBBTickState {
 public:
  // Half of the one-minute tick: the checks keep the other half.
  static constexpr int kDefaultBudgetMs = 30000;

  explicit TBBTickState(int budgetMs = kDefaultBudgetMs) : budgetMs_(budgetMs) {}
  // The calls that follow belong to the tick started at `tick`.
  void Enter(TDateTime tick);
  const std::optional<std::string>& Broken() const { return broken_; }
  void Break(const std::string& reason) { broken_ = reason; }
  int MillisecondsLeft() const { return platform::MillisecondsLeft(deadline_); }
  int BudgetMs() const { return budgetMs_; }

 private:
  int budgetMs_;
  std::optional<TDateTime> tick_;
  std::optional<std::string> broken_;
  platform::SteadyClock::time_point deadline_;
};

// One published status file, as the server is to receive it.
struct TBBStatusFile {
  std::string Host;  // the station's Big Brother host name
  std::string Test;  // the status file's name
  std::string Colour;
  TDateTime Time;
  const TStringList& Lines;     // the file's lines up to the application line
  const TStringList& PerfData;  // name=value entries
};

// Sends the status message, then the data message when there are entries,
// within `state`, the server's state in the tick started at `tick`. Success,
// or one French line that names the server and the reason, for the log.
platform::Outcome DeliverToBBServer(const TBBServer& server, const TBBStatusFile& file,
                                    TBBTickState& state, TDateTime tick,
                                    const TBBTimeouts& waits = {});

}  // namespace korvane

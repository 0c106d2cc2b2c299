#include "app/status/StatusServer.h"

#include <algorithm>
#include <list>
#include <string>
#include <utility>

#include "app/status/HttpRequest.h"
#include "platform/Deadline.h"

namespace korvane {
namespace {

using platform::IoResult;
using platform::SteadyClock;

// Connections taken from the backlog in one round, at most.
constexpr int kAcceptsPerRound = 16;

}  // namespace

// One client, from its connection to its end: its request is read, then its
// answer written, then what it still sends is read and dropped until it
// closes, so that closing never cuts the answer short with a reset.
struct TStatusClient {
  platform::ServedSocket socket;
  SteadyClock::time_point deadline;
  TRequestReader reader;
  std::string answer;  // empty while the request is read
  size_t sent = 0;
  bool draining = false;

  bool Writing() const { return !answer.empty() && !draining; }
};

platform::Outcome TStatusServer::Start(const platform::IpAddress& address, uint16_t port) {
  if (platform::Outcome listening = listener_.Listen(address, port); !listening) return listening;
  port_ = listener_.Port();
  // Without a waker the thread looks for a stop request at a short pace.
  (void)waker_.Open();
  stop_ = false;
  thread_ = std::thread([this] { Serve(); });
  return {};
}

void TStatusServer::Publish(std::shared_ptr<const TStatusSnapshot> snapshot) {
  std::lock_guard<std::mutex> guard(lock_);
  snapshot_ = std::move(snapshot);
}

std::shared_ptr<const TStatusSnapshot> TStatusServer::Current() {
  std::lock_guard<std::mutex> guard(lock_);
  return snapshot_ ? snapshot_ : std::make_shared<const TStatusSnapshot>();
}

void TStatusServer::Stop() {
  stop_ = true;
  if (thread_.joinable()) {
    (void)waker_.Wake();
    thread_.join();
  }
  listener_.Close();
  waker_.Close();
}

// One step of a client whose socket the wait found `ready` (or not); true
// when the client is done with.
bool TStatusServer::Step(TStatusClient& c, bool ready) {
  char buffer[4096];
  if (ready && !c.Writing()) {
    size_t n = 0;
    const IoResult read = c.socket.Read(buffer, sizeof buffer, n);
    if (read == IoResult::Closed || read == IoResult::Failed) return true;
    if (read == IoResult::Done && !c.draining) {
      switch (c.reader.Feed(std::string_view(buffer, n))) {
        case TRequestReader::State::Complete:
          c.answer = AnswerRequest(c.reader.Request(), *Current());
          break;
        case TRequestReader::State::Refused:
          c.answer = AnswerRefusal(c.reader.Status());
          break;
        case TRequestReader::State::NeedMore:
          break;
      }
    }
  } else if (ready) {
    size_t n = 0;
    if (c.socket.Write(c.answer.data() + c.sent, c.answer.size() - c.sent, n) == IoResult::Failed)
      return true;
    c.sent += n;
    if (c.sent == c.answer.size()) {
      c.socket.EndWrites();
      c.draining = true;
    }
  }
  if (SteadyClock::now() < c.deadline) return false;
  // Too slow to ask: one try to say so, without waiting. Too slow to take its
  // answer, or to close once it has it: dropped.
  if (c.answer.empty()) {
    const std::string late = AnswerRefusal(408);
    size_t n = 0;
    (void)c.socket.Write(late.data(), late.size(), n);
  }
  return true;
}

void TStatusServer::Serve() {
  std::list<TStatusClient> clients;
  while (!stop_) {
    // Wait for the listener, the waker and every client, no longer than the
    // nearest client's deadline: between clients the thread sleeps until one
    // comes or Stop() wakes it.
    platform::SocketWaitSet waits;
    const size_t listening = waits.Add(listener_.Handle(), false);
    const bool wakeable = waker_.IsOpen();
    const size_t waking = wakeable ? waits.Add(waker_.Handle(), false) : 0;
    int waitMs = wakeable ? limits_.IdleMs : limits_.StopCheckMs;
    const size_t firstClient = waits.Size();
    for (const TStatusClient& c : clients) {
      waits.Add(c.socket.Handle(), c.Writing());
      waitMs = std::min(waitMs, platform::MillisecondsLeft(c.deadline));
    }
    waits.Wait(waitMs);
    if (wakeable && waits.Ready(waking)) (void)waker_.Clear();

    size_t index = firstClient;
    for (auto it = clients.begin(); it != clients.end(); ++index)
      it = Step(*it, waits.Ready(index)) ? clients.erase(it) : std::next(it);

    if (!waits.Ready(listening)) continue;
    for (int i = 0; i < kAcceptsPerRound; ++i) {
      platform::ServedSocket socket = listener_.Accept();
      if (!socket.IsOpen()) break;
      if (clients.size() >= limits_.MaxClients) continue;  // closed at once
      clients.push_back({std::move(socket),
                         platform::DeadlineIn(limits_.RequestMs),
                         TRequestReader(limits_.MaxHead),
                         {},
                         0,
                         false});
    }
  }
}

}  // namespace korvane

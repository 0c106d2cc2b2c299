// The status page as the agent runs it: off unless korvane.ini names a
// loopback address and port ([StatusPage] Listen=127.0.0.1:8484). Started at
// start-up, it keeps the last status file of each group and the log's tail,
// and hands the server a fresh snapshot after each status file published and
// at the end of each tick; the form holds it, and its end stops the server.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/Korvane01.h"
#include "app/status/StatusServer.h"
#include "app/status/StatusSnapshot.h"
#include "logging/uLogTail.h"

namespace korvane {

// Where the page listens, read from the setting's text.
struct TListenAddress {
  platform::IpAddress Address;
  uint16_t Port = 0;
};

// "127.0.0.1:8484" or "[::1]:8484": a numeric loopback address and a port
// from 1 to 65535. On refusal, none, with `why` saying what is wrong in a
// sentence of the start-up log.
std::optional<TListenAddress> ReadListenAddress(const std::string& setting, std::string& why);

class TStatusPage {
 public:
  explicit TStatusPage(TStatusServerLimits limits);
  ~TStatusPage();
  TStatusPage(const TStatusPage&) = delete;
  TStatusPage& operator=(const TStatusPage&) = delete;

  // Listens on the address and starts the server's thread.
  platform::Outcome Listen(const TListenAddress& listen);
  uint16_t Port() const { return server_.Port(); }
  // A snapshot of `form` for the next answers.
  void Publish(const TFormKorvane& form);
  // A status file of `form` just published, then a snapshot.
  void Published(const TFormKorvane& form, const TPublishedStatus& status);

 private:
  TStatusServer server_;
  TLogTail tail_;
  TPublishedGroups groups_;
};

// Starts the page on the address `setting` names and installs its hooks in
// `form` (form.StatusPage holds it). An empty setting leaves the page off; a
// refused address or a port that cannot be listened on is a level-5 line, and
// the agent runs on without the page. Returns the page, or none.
std::shared_ptr<TStatusPage> StartStatusPage(TFormKorvane& form, const std::string& setting,
                                             TStatusServerLimits limits = {});

}  // namespace korvane

// What the status page and the metrics show, copied from the model by the
// agent's own thread after each tick and each status file published. Once
// built, a snapshot is never changed: the page's thread reads it while the
// agent runs on, and never touches the model itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Korvane01.h"

namespace korvane {

struct TStatusSnapshot {
  std::string Caption;  // "Korvane Version ..."
  std::string Host;     // the station's Big Brother name
  std::string LastRun;  // the last tick's start, as the window shows it
  std::string NextRun;  // the next tick, as the window shows it
  bool TickRunning = false;
  // The last status file of each output group, in the order the groups were
  // first published.
  std::vector<TPublishedStatus> Groups;
  std::vector<std::string> Validation;  // name=True/False, as the window lists them
  std::vector<std::string> LogTail;     // oldest first
  TAgentFigures Figures;
  uint64_t ErrorLines = 0;  // log lines at level 5 (errors) and below
};

// The last status file of each group published since start-up: a group keeps
// its place, its record is replaced by the newer one.
class TPublishedGroups {
 public:
  void Record(const TPublishedStatus& status);
  const std::vector<TPublishedStatus>& All() const { return groups_; }

 private:
  std::vector<TPublishedStatus> groups_;
};

// A snapshot of `form` now: the groups, the log's tail and its count of error
// lines are those given.
std::shared_ptr<const TStatusSnapshot> TakeSnapshot(const TFormKorvane& form,
                                                    const TPublishedGroups& groups,
                                                    std::vector<std::string> logTail,
                                                    uint64_t errorLines);

}  // namespace korvane

// The last lines the agent logged, kept in memory for those who show them
// (the status page), and the count of error lines since start-up. It is fed by
// the application logger beside its loggers, whatever they are configured to
// write, so it changes neither their lines nor the standard error fallback,
// which speaks only when there is no logger at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace korvane {

class TLogTail {
 public:
  // Keeps the last `capacity` lines of level `maxLevel` or more important.
  explicit TLogTail(size_t capacity = 50, uint8_t maxLevel = 100)
      : capacity_(capacity), maxLevel_(maxLevel) {}

  // Whether a message of `level` would be kept as a line (an error is
  // counted all the same).
  [[nodiscard]] bool Keeps(uint8_t level) const { return level <= maxLevel_ && capacity_ > 0; }
  // One message as the application logger received it; `stamp` is its time
  // as the line shows it.
  void Add(const std::string& stamp, uint8_t level, const std::string& message);
  // The lines kept, oldest first: "stamp [lvl] message".
  std::vector<std::string> Lines() const;
  // Messages of level 5 and below (errors) since start-up, kept or not.
  uint64_t ErrorLines() const;

 private:
  mutable std::mutex lock_;  // a library thread may log too
  size_t capacity_;
  uint8_t maxLevel_;
  std::deque<std::string> lines_;
  uint64_t errors_ = 0;
};

}  // namespace korvane

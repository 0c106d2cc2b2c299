/*
 * Each message is handled under one lock. Errors are counted before the level filter, so dropped
 * messages still count, and once capacity is reached the oldest line is dropped.
 */
#include "logging/uLogTail.h"

#include <cstdio>

namespace korvane {
namespace {

constexpr uint8_t kErrorLevel = 5;

}  // namespace

void TLogTail::Add(const std::string& stamp, uint8_t level, const std::string& message) {
  std::lock_guard<std::mutex> guard(lock_);
  if (level <= kErrorLevel) ++errors_;
  if (!Keeps(level)) return;
  char prefix[16];
  // Level 7 gives " [007] " here.
  std::snprintf(prefix, sizeof prefix, " [%3.3d] ", static_cast<int>(level));
  if (lines_.size() == capacity_) lines_.pop_front();
  lines_.push_back(stamp + prefix + message);
}

std::vector<std::string> TLogTail::Lines() const {
  std::lock_guard<std::mutex> guard(lock_);
  return {lines_.begin(), lines_.end()};
}

uint64_t TLogTail::ErrorLines() const {
  std::lock_guard<std::mutex> guard(lock_);
  return errors_;
}

}  // namespace korvane

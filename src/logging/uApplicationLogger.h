// The single entry point of logging: every part of the agent logs with
// AppLogger().Log(message, level, 0), and the application logger hands the
// message to each of its loggers in turn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logging/uLogger.h"

namespace korvane {

class TApplicationLogger {
 public:
  TApplicationLogger();
  ~TApplicationLogger();
  TApplicationLogger(const TApplicationLogger&) = delete;
  TApplicationLogger& operator=(const TApplicationLogger&) = delete;

  // Never throws into the code that logged: a failing logger is reported on
  // standard error and the message still goes to the others.
  void Log(const std::string& Msg, uint8_t Level, int32_t SpecificLog);

  void AddLogger(std::unique_ptr<TLogger> logger);
  // Removes a logger without freeing it (for loggers a test owns).
  std::unique_ptr<TLogger> RemoveLogger(TLogger* logger);
  size_t LoggerCount() const { return Loggers.size(); }
  TLogger* GetLogger(size_t index) const;
  void ClearLoggers();

  // Called at the start of every tick: a configuration that failed to load is
  // read again then, rather than at every log call.
  void RetryFailedLoad();

  std::vector<std::unique_ptr<TLogger>> Loggers;
  std::string Version;
};

// The process's application logger, created on first use.
TApplicationLogger& AppLogger();

}  // namespace korvane

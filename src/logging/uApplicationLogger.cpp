#include "logging/uApplicationLogger.h"

#include <cstdio>
#include <exception>

namespace korvane {

TApplicationLogger::TApplicationLogger() = default;

TApplicationLogger::~TApplicationLogger() { ClearLoggers(); }

void TApplicationLogger::Log(const std::string& Msg, uint8_t Level, int32_t SpecificLog) {
  for (auto& logger : Loggers) {
    try {
      logger->Log(Msg, Level, SpecificLog);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvane: logger failed: %s\n", e.what());
    }
  }
}

void TApplicationLogger::AddLogger(std::unique_ptr<TLogger> logger) {
  if (logger) Loggers.push_back(std::move(logger));
}

std::unique_ptr<TLogger> TApplicationLogger::RemoveLogger(TLogger* logger) {
  for (auto it = Loggers.begin(); it != Loggers.end(); ++it) {
    if (it->get() != logger) continue;
    std::unique_ptr<TLogger> out = std::move(*it);
    Loggers.erase(it);
    return out;
  }
  return nullptr;
}

TLogger* TApplicationLogger::GetLogger(size_t index) const {
  return index < Loggers.size() ? Loggers[index].get() : nullptr;
}

void TApplicationLogger::ClearLoggers() {
  for (auto& logger : Loggers) logger.reset();  // first to last
  Loggers.clear();
}

void TApplicationLogger::RetryFailedLoad() {
  // Loggers come only from AddLogger until the configuration file is read.
}

TApplicationLogger& AppLogger() {
  static TApplicationLogger instance;
  return instance;
}

}  // namespace korvane

#include "logging/uApplicationLogger.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include "platform/Clock.h"
#include "platform/EventLog.h"
#include "platform/Station.h"
#include "platform/SystemText.h"
#include "support/Application.h"
#include "support/Global_File.h"

namespace korvane {
namespace {

constexpr uint8_t kStandardErrorLevel = 5;  // errors: the run or a test failed
constexpr const char* kTailStampFormat = "yyyy-mm-dd hh:nn:ss";

}  // namespace

TApplicationLogger::TApplicationLogger() = default;

TApplicationLogger::~TApplicationLogger() {
  ClearLoggers();
}

void TApplicationLogger::Log(const std::string& Msg, uint8_t Level, int32_t SpecificLog) {
  // The tail is stamped only for the lines it keeps: trace lines come often.
  if (tail_ != nullptr && SpecificLog == 0)
    tail_->Add(tail_->Keeps(Level) ? FormatDateTime(kTailStampFormat, platform::Now()) : "", Level,
               Msg);
  if (Loggers.empty() && standardErrorFallback_ && Level <= kStandardErrorLevel) {
    std::fprintf(stderr, "%s\n", platform::ToSystemCodePage(Msg).c_str());
    return;
  }
  // By index: a logger may not add or remove loggers, but an index survives it.
  for (size_t i = 0; i < Loggers.size(); ++i) {
    TLogger* logger = Loggers[i].get();
    try {
      logger->Log(Msg, Level, SpecificLog);
    } catch (const std::exception& e) {
      ReportLoggerFailure(logger, e.what());
    } catch (...) {
      ReportLoggerFailure(logger, "erreur inconnue");
    }
  }
}

void TApplicationLogger::AddLogger(std::unique_ptr<TLogger> logger) {
  if (!logger) return;
  for (const auto& held : Loggers)
    if (held.get() == logger.get()) {
      (void)logger.release();  // already owned by the list
      return;
    }
  Loggers.push_back(std::move(logger));
}

std::unique_ptr<TLogger> TApplicationLogger::RemoveLogger(TLogger* logger) {
  for (auto it = Loggers.begin(); it != Loggers.end(); ++it) {
    if (it->get() != logger) continue;
    std::unique_ptr<TLogger> out = std::move(*it);
    Loggers.erase(it);
    Forget(logger);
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
  configured_.clear();
  reportedFailures_.clear();
}

void TApplicationLogger::AddConfigured(std::unique_ptr<TLogger> logger) {
  configured_.push_back(logger.get());
  AddLogger(std::move(logger));
}

void TApplicationLogger::ClearConfigured() {
  // First to last, as ClearLoggers, so buffered blocks reach their files in order.
  for (TLogger* logger : std::vector<TLogger*>(configured_)) RemoveLogger(logger).reset();
  configured_.clear();
}

void TApplicationLogger::Forget(TLogger* logger) {
  configured_.erase(std::remove(configured_.begin(), configured_.end(), logger), configured_.end());
  reportedFailures_.erase(logger);
}

void TApplicationLogger::LoadAtStart() {
  try {
    LoadConfig(kAppLoggerConfigFile);
    loadFailed_ = false;
    reportedLoadFailure_.clear();
  } catch (const std::exception& e) {
    loadFailed_ = true;
    ReportLoadFailure(e.what());
  }
}

void TApplicationLogger::RetryFailedLoad() {
  if (loadFailed_) LoadAtStart();
}

void TApplicationLogger::ReportLoadFailure(const std::string& message) {
  if (message == reportedLoadFailure_) return;  // the same fault at every tick: once
  reportedLoadFailure_ = message;
  std::fprintf(stderr, "%s\n", platform::ToSystemCodePage(message).c_str());
  // The event log is the last place left to tell: its own refusal goes
  // nowhere.
  std::unique_ptr<platform::IEventSource> source;
  if (platform::RegisterEventSource(ApplicationTitle(), source).Ok())
    (void)source->Report(platform::EventType::Error, message);
}

void TApplicationLogger::ReportLoggerFailure(TLogger* logger, const std::string& message) {
  std::string& last = reportedFailures_[logger];
  if (last == message) return;  // a full disk would otherwise repeat it at every line
  last = message;
  std::fprintf(stderr, "korvane: logger: %s\n", platform::ToSystemCodePage(message).c_str());
}

namespace {

// The helpers the loggers use are created while the holder is built, so they
// are destroyed after it: memory loggers still expand file names and read the
// clock when they write their last blocks at exit.
struct AppLoggerHolder {
  AppLoggerHolder() {
    GlobalFile();
    platform::SystemClock();
    platform::SystemStation();
    logger.LoadAtStart();
  }
  TApplicationLogger logger;
};

}  // namespace

TApplicationLogger& AppLogger() {
  static AppLoggerHolder holder;
  return holder.logger;
}

void Log(const std::string& message, LogLevel level) {
  AppLogger().Log(message, static_cast<uint8_t>(level), 0);
}

}  // namespace korvane

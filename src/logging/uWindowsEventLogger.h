// A log sink that reports each line to the system's event log (syslog on
// POSIX), so that an administrator sees the program's errors and warnings where
// the system's own are. Levels up to 5 are errors, up to 50 warnings, the rest
// information.
#pragma once

#include <memory>

#include "logging/uLogger.h"
#include "platform/EventLog.h"

namespace korvane {

class TWindowsEventLogger : public TLogger {
 public:
  // Params are ignored. The source is named after the application title; a
  // refused registration leaves a logger that reports nothing. Neither that
  // refusal nor an event the system does not take is reported anywhere: the
  // event log is where the agent tells what nowhere else could, and a station
  // without one (no syslog daemon) would otherwise see a complaint on standard
  // error from every run that names this logger.
  TWindowsEventLogger(uint8_t NiveauMax, int32_t LogSpecifique, const TStringList& Params,
                      bool InsertTime, std::string FormatDateTime, bool InsertNiveauLog);
  ~TWindowsEventLogger() override;

  std::unique_ptr<platform::IEventSource> EventSource;
  uint8_t ErrorLevel = 5;
  uint8_t WarningLevel = 50;

 protected:
  void WriteLine(const std::string& Line) override;
};

}  // namespace korvane

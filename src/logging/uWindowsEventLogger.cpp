#include "logging/uWindowsEventLogger.h"

#include "support/Application.h"

namespace korvane {

TWindowsEventLogger::TWindowsEventLogger(uint8_t niveauMax, int32_t logSpecifique,
                                         const TStringList& Params, bool insertTime,
                                         std::string formatDateTime, bool insertNiveauLog)
    : TLogger(niveauMax, logSpecifique, Params, insertTime, std::move(formatDateTime),
              insertNiveauLog),
      EventSource() {
  // A refusal leaves EventSource null: see the header.
  (void)platform::RegisterEventSource(ApplicationTitle(), EventSource);
}

TWindowsEventLogger::~TWindowsEventLogger() = default;

void TWindowsEventLogger::WriteLine(const std::string& Line) {
  if (!EventSource) return;
  const platform::EventType type = LastLevel <= ErrorLevel     ? platform::EventType::Error
                                   : LastLevel <= WarningLevel ? platform::EventType::Warning
                                                               : platform::EventType::Information;
  // Dropped when the system does not take it: see the header.
  (void)EventSource->Report(type, Line);
}

}  // namespace korvane

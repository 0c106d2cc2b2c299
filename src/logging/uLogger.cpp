/*
 * Log filters each message, builds its prefix and calls the subclass's WriteLine once for each
 * accepted message.
 */
#include "logging/uLogger.h"

#include <cstdio>

#include "platform/Clock.h"

namespace korvane {

TLogger::TLogger(uint8_t niveauMax, int32_t logSpecifique, const TStringList& /*Params*/,
                 bool insertTime, std::string formatDateTime, bool insertNiveauLog)
    : NiveauMax(niveauMax),
      InsertTime(insertTime),
      FormatDateTime(std::move(formatDateTime)),
      LogSpecifique(logSpecifique),
      InsertNiveauLog(insertNiveauLog) {}

void TLogger::Log(const std::string& Msg, uint8_t Level, int32_t SpecificLog) {
  // LogSpecifique 0 takes every non-negative SpecificLog and -1 takes all; any other value takes
  // only its own number, so a sink set to 3 takes only messages sent to log 3.
  const bool taken = (LogSpecifique == 0 && SpecificLog >= 0) || SpecificLog == LogSpecifique ||
                     LogSpecifique == -1;
  if (!taken || Level > NiveauMax) return;
  std::string prefix;
  if (InsertNiveauLog) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "[%3.3d] ", static_cast<int>(Level));
    prefix = buf;
  }
  LastTime = platform::Now();
  // The stamp goes before the level, as in "<time>: [007] msg".
  if (InsertTime) prefix = korvane::FormatDateTime(FormatDateTime, LastTime) + ": " + prefix;
  LastLevel = Level;
  WriteLine(prefix + Msg);
}

}  // namespace korvane

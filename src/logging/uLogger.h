// The base of every log sink: filters a message by specific-log number and level,
// composes the line (time stamp, level, message) and hands it to WriteLine.
#pragma once

#include <cstdint>
#include <string>

#include "base/DateTime.h"
#include "base/StringList.h"

namespace korvane {

class TLogger {
 public:
  // Params are the logger's own settings (name=value); the base ignores them.
  TLogger(uint8_t NiveauMax, int32_t LogSpecifique, const TStringList& Params, bool InsertTime,
          std::string FormatDateTime, bool InsertNiveauLog);
  virtual ~TLogger() = default;
  TLogger(const TLogger&) = delete;
  TLogger& operator=(const TLogger&) = delete;

  void Log(const std::string& Msg, uint8_t Level, int32_t SpecificLog);

  uint8_t NiveauMax;
  bool InsertTime;
  std::string FormatDateTime;
  int32_t LogSpecifique;
  uint8_t LastLevel = 0;
  bool InsertNiveauLog;
  // The moment of the message being written, read once by Log so that the stamp
  // and a sink's choice of dated file always agree.
  TDateTime LastTime;

 protected:
  // Writes one finished line, without a line end, to the sink.
  virtual void WriteLine(const std::string& line) = 0;
};

// The stamp pattern when a configuration names none.
constexpr const char* kDefaultLogDateTimeFormat = "yyyy-mm-dd hh:nn:ss.zzz";

}  // namespace korvane

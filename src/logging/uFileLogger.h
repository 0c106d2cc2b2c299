// A log sink that appends every line to a text file at once. The file name is a
// template (station, program, date...), and logging moves to a new file when
// the date part of the name changes. The file is opened and closed for every
// line, so other programs may read, move or delete it at any time.
#pragma once

#include <mutex>
#include <string>

#include "base/DateTime.h"
#include "logging/uLogger.h"

namespace korvane {

class TFileLogger : public TLogger {
 public:
  // Params: FileName (template), DoAppend ("False" empties the file at start
  // and on a change of name, never on the retry of a failed write),
  // RenameFileTo (template of the name an existing log file is put aside under
  // at start). Raises when the first file cannot be created or a template is
  // invalid.
  TFileLogger(uint8_t NiveauMax, int32_t LogSpecifique, const TStringList& Params, bool InsertTime,
              std::string FormatDateTime, bool InsertNiveauLog);
  ~TFileLogger() override;

  // Makes Name (expanded, maybe relative) the current log file.
  void OpenLogFile(const std::string& Name);

  std::string CurrentFileName;  // absolute; empty until a file is open
  bool DoAppend = false;
  std::string FileMask;
  TDateTime NextChange{4294967295.0};
  // While set, lines are dropped: after a write that failed for good.
  bool Suspended = false;

 protected:
  void WriteLine(const std::string& Line) override;

 private:
  void WriteToFile(const std::string& text);

  std::mutex Lock;  // serialises opening and writing the file
};

}  // namespace korvane

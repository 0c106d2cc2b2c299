// What the file and memory loggers share: reading their parameters, the three
// ways they touch a log file, and the record that keeps a retried load of the
// configuration from redoing what their start did to a file. Every write opens
// and closes the file, so the file is complete and unlocked between writes.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/StringList.h"

namespace korvane {

// The text of Params entry Index after its first "=", or empty text for a
// negative Index.
std::string ParamValue(const TStringList& Params, int Index);

// The absolute name of an expanded log file name: against the executable's
// directory, whatever the current directory.
std::string AbsoluteLogFileName(const std::string& Name);

// Makes the file ready for appending: kept when Append is asked and it exists,
// otherwise created empty. EInOutError on failure.
void ResetLogFile(const std::string& FileName, bool Append);
// Makes Name the current log file of a logger: nothing when Name, or its
// absolute form, is already current; otherwise CurrentFileName becomes the
// absolute name and the file is reset. On failure CurrentFileName is emptied
// and the error raised again. `lock`, when given, is held around the reset.
void SwitchLogFile(const std::string& Name, std::string& CurrentFileName, bool Append,
                   std::mutex* lock);
// Appends Text (Windows-1252) in the system's code page, creating the file
// when missing. EInOutError on failure. It is also the second attempt after a
// failed write: a write fails when the disk is full or the file at its size
// limit, and a log is worth most then, so that attempt never empties nor
// removes the file, whatever DoAppend says (a deleted file is created again).
void AppendLogText(const std::string& FileName, const std::string& Text);

// What a logger does to its file when it is built (put an old file aside under
// RenameFileTo, empty the file when DoAppend is false) belongs to the start of
// the program. A configuration that failed to load is loaded again later, and
// the loggers it had built before failing are built again; they must leave
// their files as they find them. The application logger keeps here the files
// its loads have set up.
class TLogFileStarts {
 public:
  // False when an earlier load set up the file (absolute name); otherwise
  // true, and the file counts as set up once the load under way ends.
  bool Due(const std::string& absoluteName);
  void EndLoad();

 private:
  std::vector<std::string> earlier_, current_;
};

// While it lives, the loggers being built consult `starts` (a load of the
// configuration); the load ends with it.
class TLogFileStartScope {
 public:
  explicit TLogFileStartScope(TLogFileStarts& starts);
  ~TLogFileStartScope();
  TLogFileStartScope(const TLogFileStartScope&) = delete;
  TLogFileStartScope& operator=(const TLogFileStartScope&) = delete;

 private:
  TLogFileStarts* previous_;
};

// Whether a logger being built does its start-up work on the log file Name
// (expanded, maybe relative): always, except inside a load whose record says
// an earlier load did it already.
bool LogFileStartDue(const std::string& Name);

}  // namespace korvane

// The single entry point of logging: every part of the agent logs with
// Log(message, LogLevel::...), and the application logger hands the
// message to each of its loggers in turn. The loggers come from AppLogger.xml
// beside the executable (the element of this station, else AllStations; in it
// the element of this program, else AllApplications) and from AddLogger.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "logging/uLogFile.h"
#include "logging/uLogTail.h"
#include "logging/uLogger.h"

namespace korvane {

// The levels the agent logs at; a smaller number is a more important message,
// and a logger writes what is at most its own level.
enum class LogLevel : uint8_t {
  Fatal = 1,        // the run cannot go on
  Error = 5,        // a failing check, connection, delivery or step
  Warning = 50,     // a peer does not answer
  Lifecycle = 100,  // start, settings, end
  Trace = 200,      // routines' entry, exit and steps
  Detail = 250,     // scheduling decisions
};

class TApplicationLogger {
 public:
  TApplicationLogger();
  ~TApplicationLogger();
  TApplicationLogger(const TApplicationLogger&) = delete;
  TApplicationLogger& operator=(const TApplicationLogger&) = delete;

  // Never throws into the code that logged: a failing logger is reported on
  // standard error (once for each new error) and the message still goes to the
  // others.
  void Log(const std::string& Msg, uint8_t Level, int32_t SpecificLog);

  // Appends a logger unless it is null or already in the list.
  void AddLogger(std::unique_ptr<TLogger> logger);
  // Removes a logger without freeing it (for loggers a test owns).
  std::unique_ptr<TLogger> RemoveLogger(TLogger* logger);
  size_t LoggerCount() const { return Loggers.size(); }
  TLogger* GetLogger(size_t index) const;
  // Frees every logger, first to last.
  void ClearLoggers();

  // Replaces the loggers read from a configuration file by those FileName
  // (resolved against the executable's directory) selects; loggers added by
  // AddLogger stay. A missing or empty file gives no loggers. Any error frees
  // what was built and raises "TApplicationLogger : " + its message. A log
  // file that an earlier load set up is neither put aside (RenameFileTo) nor
  // emptied (DoAppend False) again: that is done once, at start.
  void LoadConfig(const std::string& FileName);
  // Creates the loggers of the application element this program finds in the
  // station element S; false when there is none.
  bool ApplyStation(pugi::xml_node S);
  // Creates the logger one logger element describes (none for a class unknown
  // to a file above version 1.2).
  void ReadLogger(pugi::xml_node E);
  // The executable's name in capitals without extension, or the application
  // title in capitals when the name begins with it (Korvane2.exe -> KORVANE).
  static std::string ApplicationKey();

  // Loads AppLogger.xml without raising: a failure is reported on standard
  // error and to the system's event log, and the program runs on without those
  // loggers until RetryFailedLoad succeeds.
  void LoadAtStart();
  // Called at the start of every tick: a configuration that failed to load is
  // read again then, rather than at every log call.
  void RetryFailedLoad();
  bool LoadFailed() const { return loadFailed_; }

  // With the fallback on and no logger at all, messages of level 5 and below
  // (errors) go to standard error: the agent without a window would otherwise
  // say nothing when AppLogger.xml is missing or selects no logger.
  void SetStandardErrorFallback(bool on) { standardErrorFallback_ = on; }

  // Every message also goes to `tail` (nullptr: none), stamped with the
  // clock's time, before the loggers; it is not one of them. The caller keeps
  // it alive while it is set.
  void SetTail(TLogTail* tail) { tail_ = tail; }

  std::vector<std::unique_ptr<TLogger>> Loggers;
  std::string Version;

 private:
  void AddConfigured(std::unique_ptr<TLogger> logger);
  void ClearConfigured();
  void ReportLoadFailure(const std::string& message);
  void ReportLoggerFailure(TLogger* logger, const std::string& message);
  void Forget(TLogger* logger);

  std::vector<TLogger*> configured_;  // the loggers that came from the file
  TLogFileStarts fileStarts_;         // the log files the loads have set up
  bool loadFailed_ = false;
  bool standardErrorFallback_ = false;
  TLogTail* tail_ = nullptr;
  std::string reportedLoadFailure_;
  std::map<TLogger*, std::string> reportedFailures_;
};

// What one logger element of AppLogger.xml describes.
struct TLoggerSpec {
  std::string Class;
  uint8_t NiveauMax = 0;
  int32_t LogSpecifique = 0;
  TStringList Params;
  bool InsertTime = true;
  std::string Format;
  bool InsertLevel = true;
};

// Reads the logger element E of a file of the given version, raising what the
// load raises: a missing or unreadable attribute, a parameter without value,
// a class this program does not know in a file up to version 1.2.
TLoggerSpec ReadLoggerSpec(pugi::xml_node E, const std::string& version);

// Where a configuration check found a problem, and the message that says it.
using TConfigReport = std::function<void(pugi::xml_node where, const std::string& message)>;

// Checks an AppLogger.xml document whole, for every station and application
// it names, without building a logger: each error a load would raise is
// reported at the element that causes it.
void CheckLoggerConfig(pugi::xml_node root, const TConfigReport& report);

// The process's application logger, created on first use, which reads
// AppLogger.xml.
TApplicationLogger& AppLogger();

// The configuration file, beside the executable.
constexpr const char* kAppLoggerConfigFile = ".\\AppLogger.xml";

// Logs `message` at `level` through the process's application logger, to
// every logger of the agent (the specific-log number 0).
void Log(const std::string& message, LogLevel level);

}  // namespace korvane

// Shared helpers of the tests: a scratch directory removed at the end of a test,
// a logger that records its lines, and small file helpers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "logging/uLogger.h"

namespace korvane::testkit {

// A fresh directory under the system's temporary directory; removed with its
// content when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path, the platform's separator, name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// The platform's path separator as text ("/" on POSIX, "\\" on Windows), for
// the paths a test puts together the way the agent reads them.
std::string Sep();

// The command line (the program's quoted path) that starts one of the small
// programs the tests build beside the test programs (tests/platform/fixtures),
// such as "fixture_capture"; the system adds ".exe" where programs carry it.
std::string FixtureProgramCommand(const std::string& name);
// The same program's file, to be started by its exact path: with ".exe" where
// the test programs carry it, since nothing adds it then.
std::string FixtureProgramFile(const std::string& name);

void WriteText(const std::string& path, const std::string& bytes);
std::string ReadText(const std::string& path);  // empty when missing
// Removes a file if it is there. A test that sees the system's headers (a
// transfer test: the client library's header brings windows.h) cannot name
// platform::DeleteFile, which that header turns into another name.
void RemoveFile(const std::string& path);
bool Exists(const std::string& path);
// Gives a file a second name: a symbolic link where the system makes one, else
// a hard link, else a copy. Throws when none can be made.
void LinkFile(const std::string& target, const std::string& name);

// Records every line it is given, with the level of each.
class RecordingLogger : public TLogger {
 public:
  explicit RecordingLogger(uint8_t niveauMax = 255);
  std::vector<std::string> Lines;
  std::vector<int> Levels;
  // The lines logged at exactly this level.
  std::vector<std::string> AtLevel(int level) const;
  bool Contains(const std::string& line) const;

 protected:
  void WriteLine(const std::string& line) override;
};

// Adds a RecordingLogger to AppLogger for the life of a scope.
class ScopedRecorder {
 public:
  explicit ScopedRecorder(uint8_t niveauMax = 255);
  ~ScopedRecorder();
  RecordingLogger& operator*() const { return *logger_; }
  RecordingLogger* operator->() const { return logger_; }

 private:
  RecordingLogger* logger_;
};

}  // namespace korvane::testkit

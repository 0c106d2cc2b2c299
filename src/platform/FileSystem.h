// What the agent needs of the file system. Every path is Windows-1252 text as the
// configuration writes it; the implementation converts it to the system's own
// form (on POSIX: UTF-8, and a "\" is read as a separator so that configurations
// written on Windows keep working).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/DateTime.h"

namespace korvane::platform {

// The separator of this platform's path flavour.
extern const char kPathDelim;

bool FileExists(const std::string& path);  // a file that is not a directory
bool DirectoryExists(const std::string& path);
bool DeleteFile(const std::string& path);  // false when it failed
// Renames; fails (false) when the target exists.
bool RenameFile(const std::string& from, const std::string& to);
// Moves `from` over `to` in one step, replacing `to` when it exists.
bool ReplaceFile(const std::string& from, const std::string& to);
bool CreateDirectories(const std::string& path);

// Whole-file reading and writing. WriteFile reports a full disk or any other
// failure as EInOutError naming the file; a file it could not finish is removed.
bool ReadFile(const std::string& path, std::string& bytes);
void WriteFile(const std::string& path, std::string_view bytes);
// Appends, creating the file when missing; EInOutError on failure.
void AppendFile(const std::string& path, std::string_view bytes);

bool GetFileDate(const std::string& path, TDateTime& localTime);
bool SetFileDate(const std::string& path, TDateTime localTime);

// One regular file met by ScanDirectory.
struct DirEntry {
  std::string_view Name;  // Windows-1252
  uint64_t Size = 0;
  int64_t MTimeSec = 0;  // last modification, Unix time
  int64_t MTimeNsec = 0;
  TDateTime ModifiedLocal() const { return UnixToLocalDateTime(MTimeSec, MTimeNsec); }
};

// Visits the entries of `dir` (not of its subdirectories) that are regular files
// and not hidden, whose names `wants` accepts; only those are examined further,
// so a scan of a large directory costs one name test per entry. Without
// `needAttributes` the size and dates are left at 0, and an entry the directory
// listing already marks as a regular file is not examined at all. Returns false
// when the directory cannot be opened.
bool ScanDirectory(const std::string& dir, const std::function<bool(std::string_view)>& wants,
                   const std::function<void(const DirEntry&)>& visit, bool needAttributes = true);

// Full path of the running executable, links resolved.
std::string ExecutablePath();

}  // namespace korvane::platform

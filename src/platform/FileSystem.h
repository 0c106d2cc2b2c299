// What the agent needs of the file system. Every path is Windows-1252 text as the
// configuration writes it; the implementation converts it to the system's own
// form (on POSIX: UTF-8, and a "\" is read as a separator so that configurations
// written on Windows keep working).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "platform/Outcome.h"

namespace korvane::platform {

// The separator of this platform's path flavour.
extern const char kPathDelim;

// Every bool answer below is the whole result of its call (false: not there, or
// the operation failed), so none may be dropped unnoticed.
//
// A path that holds a NUL byte names no file here (the system would act on the
// shorter path before the NUL): the operations that answer false do so, and
// those that raise raise EInOutError "Caractère NUL refusé dans le nom de
// fichier " with the path, its NUL shown as \0.
[[nodiscard]] bool FileExists(const std::string& path);  // a file that is not a directory
[[nodiscard]] bool DirectoryExists(const std::string& path);
[[nodiscard]] bool DeleteFile(const std::string& path);  // false when it failed
// Renames; fails (false) when the target exists.
[[nodiscard]] bool RenameFile(const std::string& from, const std::string& to);
// Moves `from` over `to` in one step, replacing `to` when it exists. A
// failure's reason is the system's text for it (Windows-1252), as Outcome.h
// says.
Outcome ReplaceFile(const std::string& from, const std::string& to);
[[nodiscard]] bool CreateDirectories(const std::string& path);

// Whole-file reading and writing. WriteFile reports a full disk or any other
// failure as EInOutError naming the file; a file it could not finish is removed.
[[nodiscard]] bool ReadFile(const std::string& path, std::string& bytes);
void WriteFile(const std::string& path, std::string_view bytes);
// Reads a small file whole, for the files a station keeps a few lines in: a
// file of more than `maxBytes` is refused before anything of it is read (its
// size as the system gives it), and the reading itself stops past the bound
// (a file growing meanwhile). Only a regular file is read (never a FIFO or a
// device), as by ReadFile.
enum class SmallFileRead { Read, Unreadable, NotRegular, TooLarge };
[[nodiscard]] SmallFileRead ReadSmallFile(const std::string& path, size_t maxBytes,
                                          std::string& bytes);
// Writes a file of the agent's own making at `path`, for a directory that others
// can write to: whatever stands at that name (a file, a link) is removed without
// being followed, and the file is created anew, exclusively and never through a
// link, with the process's default permissions. It therefore never writes into
// another name of an existing file. Failures as for WriteFile.
void WriteNewFile(const std::string& path, std::string_view bytes);
// Appends, creating the file when missing; EInOutError on failure, the file
// then cut back to what it held before.
void AppendFile(const std::string& path, std::string_view bytes);

// A file date outside the range of TDateTime (before year 1, after year 9999)
// reads as the nearest end of that range.
[[nodiscard]] bool GetFileDate(const std::string& path, TDateTime& localTime);
[[nodiscard]] bool SetFileDate(const std::string& path, TDateTime localTime);

// The local date-time of a file time (Unix seconds and nanoseconds). A time
// that a date-time cannot hold gives the nearest end of its range (year 1 or
// the last instant of year 9999), so a file dated so counts as the oldest or the
// newest there can be, and a scan that meets it goes on.
TDateTime FileTimeToLocal(int64_t seconds, int64_t nanoseconds);

// One regular file met by ScanDirectory.
struct DirEntry {
  std::string_view Name;  // Windows-1252
  uint64_t Size = 0;
  int64_t MTimeSec = 0;  // last modification, Unix time
  int64_t MTimeNsec = 0;
  TDateTime ModifiedLocal() const { return FileTimeToLocal(MTimeSec, MTimeNsec); }
};

// Visits the entries of `dir` (not of its subdirectories) that are regular files
// and not hidden, whose names `wants` accepts; only those are examined further,
// so a scan of a large directory costs one name test per entry. Without
// `needAttributes` the size and dates are left at 0, and an entry the directory
// listing already marks as a regular file is not examined at all. Returns false
// when the directory cannot be opened. The directory is closed on every path,
// an exception from `wants` or `visit` included.
[[nodiscard]] bool ScanDirectory(const std::string& dir,
                                 const std::function<bool(std::string_view)>& wants,
                                 const std::function<void(const DirEntry&)>& visit,
                                 bool needAttributes = true);

// Makes a write past the process's file size limit fail like a write to a full
// disk, an error the writer reports, instead of ending the process (on POSIX
// the system otherwise sends SIGXFSZ, which kills). Called once at start-up.
void FailWritesPastFileSizeLimit();

// Full path of the running executable, links resolved.
std::string ExecutablePath();

}  // namespace korvane::platform

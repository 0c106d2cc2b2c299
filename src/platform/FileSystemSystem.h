// The calls of the system's file system that each platform supplies for
// FileSystem.cpp, which holds once what both systems do alike: the refusal of
// a path holding a NUL byte, the whole-file reading and writing loops and
// their messages. The operations that are one system call each stay in the
// system's file, on the paths that Native gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Outcome.h"

namespace korvane::platform::file_system {

// Written once in FileSystem.cpp, used by both systems' files:
// The agent's path (Windows-1252) as the system takes it. Nothing for a path
// that holds a NUL byte: the system would read the shorter path before it,
// another file.
std::optional<std::string> Native(const std::string& path);
// Native, for the operations that raise: EInOutError for a path holding a NUL.
std::string NativeOrRaise(const std::string& path);
// The reason given for a path refused for its NUL byte.
std::string NulPathRefused(const std::string& path);

// Each system's own:
// The system's form of a path that holds no NUL byte.
std::string SystemPath(const std::string& path);

// An open file: a descriptor, or a Windows HANDLE (INVALID_HANDLE_VALUE reads as -1).
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// What an opening for reading found.
enum class Opened { File, Unreadable, NotRegular };
// Opens `native` for reading, only a regular file on disk (never a FIFO, a
// pipe or a device, and without waiting for a FIFO's writer). `file` is open
// when the answer is File, and may be open otherwise too: the caller closes it.
Opened OpenForReading(const std::string& native, FileHandle& file);
// The size of an open file as the system gives it; false when it cannot.
bool SizeOf(FileHandle file, uint64_t& size);
// Reads at most `capacity` bytes into `bytes`: `size` of them, 0 at the end;
// false when the read failed.
bool ReadSome(FileHandle file, char* bytes, size_t capacity, size_t& size);

// How a file is opened for writing.
enum class WriteMode {
  Replace,  // created, or emptied when it exists
  New,      // whatever stands at the name (a file, a link) is removed without
            // being followed, and the file is created anew, exclusively and
            // never through a link
  Append,   // created when missing, every write going to its end
};
// Opens `native` for writing, others allowed to read; kNoFile with `error`
// set, the system's text, when it cannot.
FileHandle OpenForWriting(const std::string& native, WriteMode mode, std::string& error);
// Writes some of `size` bytes, `written` of them; false with
// `error` set when the write failed.
bool WriteSome(FileHandle file, const char* bytes, size_t size, size_t& written,
               std::string& error);
// Closes a file; false with `error` set when the system reported a failure
// (a full disk may show only there).
bool CloseFile(FileHandle file, std::string& error);
// Removes the file at `native`; false when it could not.
bool RemoveFile(const std::string& native);
// Cuts the closed file at `native` back to its first `size` bytes; false when
// it could not.
bool TruncateFile(const std::string& native, uint64_t size);

// Moves `source` over `target` in one step, replacing it when it exists.
Outcome MoveReplacing(const std::string& source, const std::string& target);

}  // namespace korvane::platform::file_system

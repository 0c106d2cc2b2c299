// The file system through the ANSI calls of Windows: the agent's
// Windows-1252 text is the ANSI code page of the stations it runs on, so paths
// pass to the system unchanged.
#include <windows.h>
// The interface's functions of these names, not the system's A/W macros.
#undef DeleteFile
#undef ReplaceFile

#include <algorithm>
#include <optional>
#include <vector>

#include "base/Exceptions.h"
#include "base/NulText.h"
#include "platform/FileSystem.h"
#include "platform/FileSystemSystem.h"
#include "platform/LocalTime.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {

using namespace file_system;

const char kPathDelim = '\\';

namespace {

std::string LastErrorText() {
  return SystemErrorText(::GetLastError());
}

HANDLE Handle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

}  // namespace

namespace file_system {

// The agent's Windows-1252 is the ANSI code page: the path as it is.
std::string SystemPath(const std::string& path) {
  return path;
}

Opened OpenForReading(const std::string& native, FileHandle& file) {
  const HANDLE h = ::CreateFileA(native.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Opened::Unreadable;
  file = reinterpret_cast<FileHandle>(h);
  // Only a file on disk is read: a device (NUL, CON, a port) or a pipe could
  // hold the tick forever or fill the memory.
  return ::GetFileType(h) == FILE_TYPE_DISK ? Opened::File : Opened::NotRegular;
}

bool SizeOf(FileHandle file, uint64_t& size) {
  LARGE_INTEGER s{};
  if (!::GetFileSizeEx(Handle(file), &s)) return false;
  size = static_cast<uint64_t>(s.QuadPart);
  return true;
}

bool ReadSome(FileHandle file, char* bytes, size_t capacity, size_t& size) {
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(capacity, 1u << 30));
  if (!::ReadFile(Handle(file), bytes, want, &n, nullptr)) return false;
  size = n;
  return true;
}

FileHandle OpenForWriting(const std::string& native, WriteMode mode, std::string& error) {
  DWORD access = GENERIC_WRITE, share = FILE_SHARE_READ, disposition = CREATE_ALWAYS, flags = 0;
  switch (mode) {
    case WriteMode::Replace:
      break;
    case WriteMode::New:
      // DeleteFileA takes the name itself away, a link included, and never its
      // target. Its failure needs no handling: with the name still taken, the
      // exclusive creation below fails and reports why.
      ::DeleteFileA(native.c_str());
      // CREATE_NEW: a name taken again meanwhile (a link above all) fails the
      // creation instead of being written through.
      disposition = CREATE_NEW;
      flags = FILE_FLAG_OPEN_REPARSE_POINT;
      break;
    case WriteMode::Append:
      // FILE_APPEND_DATA alone: every write goes to the end, even when another
      // writer made the file grow meanwhile.
      access = FILE_APPEND_DATA;
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      disposition = OPEN_ALWAYS;
      break;
  }
  const HANDLE h = ::CreateFileA(native.c_str(), access, share, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = LastErrorText();
    return kNoFile;
  }
  return reinterpret_cast<FileHandle>(h);
}

bool WriteSome(FileHandle file, const char* bytes, size_t size, size_t& written,
               std::string& error) {
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  DWORD n = 0;
  if (!::WriteFile(Handle(file), bytes, chunk, &n, nullptr) || n == 0) {
    error = LastErrorText();
    return false;
  }
  written = n;
  return true;
}

bool CloseFile(FileHandle file, std::string& error) {
  if (::CloseHandle(Handle(file))) return true;
  error = LastErrorText();
  return false;
}

bool RemoveFile(const std::string& native) {
  return ::DeleteFileA(native.c_str()) != 0;
}

bool TruncateFile(const std::string& native, uint64_t size) {
  const HANDLE h = ::CreateFileA(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  const bool cut = ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
  ::CloseHandle(h);
  return cut;
}

Outcome MoveReplacing(const std::string& source, const std::string& target) {
  if (::MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return Outcome();
  const DWORD err = ::GetLastError();
  return Outcome::Failure(SystemErrorText(err), static_cast<long>(err));
}

}  // namespace file_system

namespace {

bool AttributesOf(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  const std::optional<std::string> native = Native(path);
  return native && ::GetFileAttributesExA(native->c_str(), GetFileExInfoStandard, &data);
}

bool IsDirectory(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The name of a directory search: every entry of `dir`.
std::string SearchPattern(const std::string& dir) {
  if (dir.empty()) return ".\\*";
  const char last = dir.back();
  return dir + (last == '\\' || last == '/' || last == ':' ? "*" : "\\*");
}

// Where the folders of a path begin to be made: after a drive ("C:\"), after
// the share of a network name ("\\server\share\"), else at the start.
size_t FirstMadeFolder(const std::string& p) {
  const auto isSep = [](char c) { return c == '\\' || c == '/'; };
  if (p.size() >= 2 && isSep(p[0]) && isSep(p[1])) {
    size_t seps = 0;
    for (size_t i = 2; i < p.size(); ++i)
      if (isSep(p[i]) && ++seps == 2) return i + 1;
    return p.size();
  }
  if (p.size() >= 2 && p[1] == ':') return p.size() >= 3 && isSep(p[2]) ? 3 : 2;
  return isSep(p[0]) ? 1 : 0;
}

}  // namespace

bool FileExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return AttributesOf(path, data) && !IsDirectory(data.dwFileAttributes);
}

bool DirectoryExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return AttributesOf(path, data) && IsDirectory(data.dwFileAttributes);
}

bool DeleteFile(const std::string& path) {
  const std::optional<std::string> native = Native(path);
  return native && ::DeleteFileA(native->c_str());
}

bool RenameFile(const std::string& from, const std::string& to) {
  const std::optional<std::string> source = Native(from), target = Native(to);
  // Without MOVEFILE_REPLACE_EXISTING an existing target fails the move.
  return source && target && ::MoveFileExA(source->c_str(), target->c_str(), 0);
}

bool CreateDirectories(const std::string& path) {
  const std::optional<std::string> native = Native(path);
  if (!native || native->empty()) return false;
  const std::string& p = *native;
  for (size_t i = FirstMadeFolder(p); i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '\\' && p[i] != '/') continue;
    const std::string part = p.substr(0, i);
    if (part.empty() || part.back() == '\\' || part.back() == '/') continue;
    if (!::CreateDirectoryA(part.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return DirectoryExists(path);
}

bool GetFileDate(const std::string& path, TDateTime& localTime) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!AttributesOf(path, data)) return false;
  int64_t seconds = 0, nanoseconds = 0;
  FileTimeToUnix(data.ftLastWriteTime, seconds, nanoseconds);
  localTime = FileTimeToLocal(seconds, nanoseconds);
  return true;
}

bool SetFileDate(const std::string& path, TDateTime localTime) {
  const std::optional<std::string> native = Native(path);
  if (!native) return false;
  const int64_t seconds = LocalDateTimeToUnix(localTime);
  if (seconds < -kUnixEpochInFileTimeSeconds) return false;  // before what a file time holds
  // FILE_FLAG_BACKUP_SEMANTICS: a directory's date can be set too.
  const UniqueFile file(::CreateFileA(native->c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return false;
  const FILETIME written = UnixToFileTime(seconds, 0);
  return ::SetFileTime(file.get(), nullptr, nullptr, &written);
}

bool ScanDirectory(const std::string& dir, const std::function<bool(std::string_view)>& wants,
                   const std::function<void(const DirEntry&)>& visit, bool needAttributes) {
  const std::optional<std::string> native = Native(dir);
  if (!native) return false;
  const std::string pattern = SearchPattern(*native);
  const std::string_view folder(pattern.data(), pattern.size() - 1);  // without the "*"
  WIN32_FIND_DATAA found;
  const UniqueFind search(::FindFirstFileA(pattern.c_str(), &found));
  if (!search) {
    // The root of a drive has no "." entry: an empty one matches nothing.
    return ::GetLastError() == ERROR_FILE_NOT_FOUND && DirectoryExists(dir.empty() ? "." : dir);
  }
  do {
    // Hidden and system files are left out as directories are.
    constexpr DWORD kLeftOut =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if ((found.dwFileAttributes & kLeftOut) != 0) continue;
    const std::string_view name(found.cFileName);
    if (!wants(name)) continue;
    DirEntry entry;
    entry.Name = name;
    const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!needAttributes && !link) {
      visit(entry);
      continue;
    }
    // The listing describes a link itself; what counts is the file it leads to.
    WIN32_FILE_ATTRIBUTE_DATA data;
    data.dwFileAttributes = found.dwFileAttributes;
    data.nFileSizeHigh = found.nFileSizeHigh;
    data.nFileSizeLow = found.nFileSizeLow;
    data.ftLastWriteTime = found.ftLastWriteTime;
    if (link) {
      const std::string target = std::string(folder) + found.cFileName;
      if (!::GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &data) ||
          (data.dwFileAttributes & kLeftOut) != 0)
        continue;
      if (!needAttributes) {
        visit(entry);
        continue;
      }
    }
    entry.Size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    FileTimeToUnix(data.ftLastWriteTime, entry.MTimeSec, entry.MTimeNsec);
    visit(entry);
  } while (::FindNextFileA(search.get(), &found));
  return true;
}

// Windows has no limit on a process's file sizes: nothing to change.
void FailWritesPastFileSizeLimit() {}

std::string ExecutablePath() {
  std::vector<char> buf(MAX_PATH + 1);
  for (;;) {
    const DWORD n = ::GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string();
    if (n < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);  // cut: the name did not fit
  }
}

}  // namespace korvane::platform

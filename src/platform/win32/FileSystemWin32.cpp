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
#include "platform/LocalTime.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {

const char kPathDelim = '\\';

namespace {

// Nothing for a path that holds a NUL byte: the system would read the shorter
// path before it, another file.
std::optional<std::string> Native(const std::string& path) {
  if (HasNul(path)) return std::nullopt;
  return path;
}

std::string NulPathRefused(const std::string& path) {
  return NulRefused("le nom de fichier " + ShowNul(path));
}

// Native, for the operations that raise: EInOutError for a path holding a NUL.
std::string NativeOrRaise(const std::string& path) {
  std::optional<std::string> native = Native(path);
  if (!native) throw EInOutError(NulPathRefused(path));
  return std::move(*native);
}

std::string LastErrorText() {
  return SystemErrorText(::GetLastError());
}

bool AttributesOf(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  const std::optional<std::string> native = Native(path);
  return native && ::GetFileAttributesExA(native->c_str(), GetFileExInfoStandard, &data);
}

bool IsDirectory(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Opens for writing as `disposition` says, with others allowed to read.
UniqueFile OpenForWriting(const std::string& native, DWORD access, DWORD disposition,
                          DWORD flags = 0) {
  return UniqueFile(::CreateFileA(native.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL | flags, nullptr));
}

void WriteAll(HANDLE file, std::string_view bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
      throw EInOutError("Impossible d'écrire le fichier " + path + ": " + LastErrorText());
    done += written;
  }
}

// Writes and closes; the close is checked too, since a full disk may only show there.
void WriteHandle(UniqueFile file, std::string_view bytes, const std::string& path) {
  WriteAll(file.get(), bytes, path);
  if (!file.Close())
    throw EInOutError("Impossible d'écrire le fichier " + path + ": " + LastErrorText());
}

// Writes a file just created at `native`, removing it when it could not be finished.
void WriteCreated(UniqueFile file, const std::string& native, std::string_view bytes,
                  const std::string& path) {
  if (!file) throw EInOutError("Impossible de créer le fichier " + path + ": " + LastErrorText());
  try {
    WriteHandle(std::move(file), bytes, path);
  } catch (...) {
    ::DeleteFileA(native.c_str());  // never leave half a file behind
    throw;
  }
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

bool ReplaceFile(const std::string& from, const std::string& to, std::string* reason) {
  const std::optional<std::string> source = Native(from), target = Native(to);
  if (!source || !target) {
    if (reason) *reason = NulPathRefused(source ? to : from);
    return false;
  }
  if (::MoveFileExA(source->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  if (reason) *reason = LastErrorText();
  return false;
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

bool ReadFile(const std::string& path, std::string& bytes) {
  const std::optional<std::string> native = Native(path);
  if (!native) return false;
  const UniqueFile file(::CreateFileA(native->c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Only a file on disk is read: a device (NUL, CON, a port) or a pipe could
  // hold the tick forever or fill the memory.
  if (!file || ::GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  bytes.clear();
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buf, sizeof buf, &n, nullptr)) return false;
    if (n == 0) return true;
    bytes.append(buf, n);
  }
}

SmallFileRead ReadSmallFile(const std::string& path, size_t maxBytes, std::string& bytes) {
  const std::optional<std::string> native = Native(path);
  if (!native) return SmallFileRead::Unreadable;
  const UniqueFile file(::CreateFileA(native->c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return SmallFileRead::Unreadable;
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return SmallFileRead::NotRegular;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) return SmallFileRead::Unreadable;
  if (static_cast<uint64_t>(size.QuadPart) > maxBytes) return SmallFileRead::TooLarge;
  bytes.clear();
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buf, sizeof buf, &n, nullptr)) return SmallFileRead::Unreadable;
    if (n == 0) return SmallFileRead::Read;
    if (bytes.size() + n > maxBytes) return SmallFileRead::TooLarge;
    bytes.append(buf, n);
  }
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const std::string native = NativeOrRaise(path);
  WriteCreated(OpenForWriting(native, GENERIC_WRITE, CREATE_ALWAYS), native, bytes, path);
}

void WriteNewFile(const std::string& path, std::string_view bytes) {
  const std::string native = NativeOrRaise(path);
  // DeleteFileA takes the name itself away, a link included, and never its
  // target. Its failure needs no handling: with the name still taken, the
  // exclusive creation below fails and reports why.
  ::DeleteFileA(native.c_str());
  // CREATE_NEW: a name taken again meanwhile (a link above all) fails the
  // creation instead of being written through.
  WriteCreated(OpenForWriting(native, GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT),
               native, bytes, path);
}

void AppendFile(const std::string& path, std::string_view bytes) {
  // FILE_APPEND_DATA alone: every write goes to the end, even when another
  // writer made the file grow meanwhile.
  UniqueFile file(::CreateFileA(NativeOrRaise(path).c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw EInOutError("Impossible d'ouvrir le fichier " + path + ": " + LastErrorText());
  WriteHandle(std::move(file), bytes, path);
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

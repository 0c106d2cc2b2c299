/*
 * Implements the file primitives on POSIX. The file_system functions take native UTF-8 paths made
 * by SystemPath and use file descriptors as file handles. The public functions below take the
 * agent's paths, convert them through Native, and fail when it gives no value. Only regular files
 * are read. Writing either truncates, appends or creates the file afresh and exclusively. Reads,
 * writes and truncation retry after EINTR. Directory scans report visible regular files only,
 * links followed, with their names turned back into Windows-1252.
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <vector>

#include "base/Exceptions.h"
#include "base/NulText.h"
#include "base/Win1252.h"
#include "platform/FileSystem.h"
#include "platform/FileSystemSystem.h"
#include "platform/LocalTime.h"
#include "platform/posix/ErrnoText.h"
#include "platform/posix/UniqueHandle.h"

namespace korvane::platform {

using namespace file_system;

const char kPathDelim = '/';

namespace file_system {

// UTF-8, and a "\\" read as a separator so that configurations written on
// Windows keep working.
std::string SystemPath(const std::string& path) {
  // ASCII paths are copied unconverted, since both encodings agree on them. Every backslash then
  // becomes "/", so "dir\\log.txt" gives "dir/log.txt".
  std::string p = IsAscii(path) ? path : Win1252ToUtf8(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

namespace {

// A FileHandle is the descriptor itself, cast back.
int Fd(FileHandle file) {
  return static_cast<int>(file);
}

}  // namespace

Opened OpenForReading(const std::string& native, FileHandle& file) {
  // O_NONBLOCK: opening a FIFO put at the name must not wait for a writer.
  // Only a regular file is read: a FIFO or a device (/dev/zero) could hold the
  // tick forever or fill the memory.
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Opened::Unreadable;
  // The handle is set before the type check, so the caller holds an open descriptor both when
  // fstat fails and on NotRegular.
  file = fd;
  struct stat st;
  if (::fstat(fd, &st) != 0) return Opened::Unreadable;
  return S_ISREG(st.st_mode) ? Opened::File : Opened::NotRegular;
}

bool SizeOf(FileHandle file, uint64_t& size) {
  struct stat st;
  if (::fstat(Fd(file), &st) != 0) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

// One read of at most `capacity` bytes; a size of 0 means end of file.
bool ReadSome(FileHandle file, char* bytes, size_t capacity, size_t& size) {
  for (;;) {
    const ssize_t n = ::read(Fd(file), bytes, capacity);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    size = static_cast<size_t>(n);
    return true;
  }
}

FileHandle OpenForWriting(const std::string& native, WriteMode mode, std::string& error) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  switch (mode) {
    case WriteMode::Replace:
      // O_NONBLOCK keeps the open from waiting for a reader when a FIFO stands at the name; Append
      // uses it for the same reason.
      flags |= O_TRUNC | O_NONBLOCK;
      break;
    case WriteMode::New:
      // unlink takes the name itself away, a link included, and never its
      // target. Its failure needs no handling: with the name still taken, the
      // exclusive creation below fails and reports why.
      static_cast<void>(::unlink(native.c_str()));
      // O_EXCL: a name taken again meanwhile (a link above all) fails the
      // creation instead of being written through; O_NOFOLLOW says the same to
      // any reader.
      flags |= O_EXCL | O_NOFOLLOW;
      break;
    case WriteMode::Append:
      flags |= O_APPEND | O_NONBLOCK;
      break;
  }
  // The 0644 mode applies only to a file created here, and the umask narrows it further.
  const int fd = ::open(native.c_str(), flags, 0644);
  if (fd < 0) {
    error = ErrnoText(errno);
    return kNoFile;
  }
  return fd;
}

// One write; `written` may be less than `size`, so callers must loop until everything is written.
bool WriteSome(FileHandle file, const char* bytes, size_t size, size_t& written,
               std::string& error) {
  for (;;) {
    const ssize_t n = ::write(Fd(file), bytes, size);
    if (n >= 0) {
      written = static_cast<size_t>(n);
      return true;
    }
    const int err = errno;
    if (err == EINTR) continue;
    error = ErrnoText(err);
    return false;
  }
}

bool CloseFile(FileHandle file, std::string& error) {
  // close is not retried.
  if (::close(Fd(file)) == 0) return true;
  error = ErrnoText(errno);
  return false;
}

bool RemoveFile(const std::string& native) {
  return ::unlink(native.c_str()) == 0;
}

bool TruncateFile(const std::string& native, uint64_t size) {
  for (;;) {
    // Truncates by name; a size beyond the end extends the file with zeros.
    if (::truncate(native.c_str(), static_cast<off_t>(size)) == 0) return true;
    if (errno != EINTR) return false;
  }
}

Outcome MoveReplacing(const std::string& source, const std::string& target) {
  // rename replaces an existing target in one step, but fails across file systems (EXDEV), and the
  // errno is kept in the Outcome.
  if (::rename(source.c_str(), target.c_str()) == 0) return Outcome();
  const int err = errno;
  return Outcome::Failure(ErrnoText(err), err);
}

}  // namespace file_system

namespace {

// False both when the path has no native form and when stat fails; stat follows links.
bool StatOf(const std::string& path, struct stat& st) {
  const std::optional<std::string> native = Native(path);
  return native && ::stat(native->c_str(), &st) == 0;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  // Anything that is not a directory counts, a FIFO or a device included.
  return StatOf(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return StatOf(path, st) && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) {
  const std::optional<std::string> native = Native(path);
  return native && ::unlink(native->c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  const std::optional<std::string> source = Native(from), target = Native(to);
  if (!source || !target) return false;
  struct stat st {};
  // lstat sees even a broken link as taken, so an existing target refuses the rename; unlike
  // MoveReplacing, this never replaces.
  if (::lstat(target->c_str(), &st) == 0) return false;
  return ::rename(source->c_str(), target->c_str()) == 0;
}

bool CreateDirectories(const std::string& path) {
  const std::optional<std::string> native = Native(path);
  if (!native) return false;
  const std::string& p = *native;
  // Each prefix ending before a "/", and then the whole path, is created in turn. Starting at 1
  // skips the empty prefix of "/a/b". For "a/b/c", mkdir runs on "a", "a/b" and "a/b/c".
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '/') continue;
    const std::string part = p.substr(0, i);
    // EEXIST is accepted whatever occupies the name; the closing DirectoryExists catches a file
    // standing in the way.
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return DirectoryExists(path);
}

bool GetFileDate(const std::string& path, TDateTime& localTime) {
  struct stat st {};
  if (!StatOf(path, st)) return false;
  // Uses the modification time, nanoseconds included.
  localTime = FileTimeToLocal(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return true;
}

bool SetFileDate(const std::string& path, TDateTime localTime) {
  const std::optional<std::string> native = Native(path);
  if (!native) return false;
  timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time alone; only the modification time is set, in whole seconds.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(LocalDateTimeToUnix(localTime));
  times[1].tv_nsec = 0;
  // Flags of 0 follow a link and set its target's date.
  return ::utimensat(AT_FDCWD, native->c_str(), times, 0) == 0;
}

bool ScanDirectory(const std::string& dir, const std::function<bool(std::string_view)>& wants,
                   const std::function<void(const DirEntry&)>& visit, bool needAttributes) {
  // An empty directory name means the current directory.
  const std::optional<std::string> native = Native(dir.empty() ? std::string(".") : dir);
  if (!native) return false;
  const UniqueDir d(::opendir(native->c_str()));
  if (!d) return false;
  const int dfd = ::dirfd(d.get());
  std::string converted;
  while (const dirent* e = ::readdir(d.get())) {
    const char* raw = e->d_name;
    if (raw[0] == '.') continue;  // hidden files, "." and ".."
    // Directories, devices and the like are skipped by type. Links and DT_UNKNOWN entries, from
    // file systems that do not report types, are settled by fstatat below.
    if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
    std::string_view name(raw);
    if (!IsAscii(name)) {
      // `converted` is reused, and `name` points into it only until the next non-ASCII entry.
      converted = Utf8ToWin1252(name);
      name = converted;
    }
    if (!wants(name)) continue;
    // A regular file whose attributes are not wanted is visited with its name alone, which saves
    // the stat.
    if (!needAttributes && e->d_type == DT_REG) {
      DirEntry entry;
      entry.Name = name;
      visit(entry);
      continue;
    }
    struct stat st {};
    // fstatat is given the raw UTF-8 name relative to the open directory and follows links. A link
    // to a regular file is therefore reported with its target's size and time; a broken link, or
    // one to a directory, is skipped.
    if (::fstatat(dfd, raw, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    DirEntry entry;
    entry.Name = name;
    entry.Size = static_cast<uint64_t>(st.st_size);
    entry.MTimeSec = st.st_mtim.tv_sec;
    entry.MTimeNsec = st.st_mtim.tv_nsec;
    visit(entry);
  }
  // True once the directory has opened, even if nothing was visited.
  return true;
}

void FailWritesPastFileSizeLimit() {
  // Otherwise the default action of SIGXFSZ ends the process when a write passes the file size
  // limit.
  std::signal(SIGXFSZ, SIG_IGN);  // write() then fails with EFBIG
}

std::string ExecutablePath() {
  std::vector<char> buf(4096);
  // readlink writes no terminating NUL; the length n bounds the text instead. The result is empty
  // when the link cannot be read.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::string();
  return Utf8ToWin1252(std::string_view(buf.data(), static_cast<size_t>(n)));
}

}  // namespace korvane::platform

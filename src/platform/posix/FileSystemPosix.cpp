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
#include "platform/LocalTime.h"
#include "platform/posix/ErrnoText.h"
#include "platform/posix/UniqueHandle.h"

namespace korvane::platform {

const char kPathDelim = '/';

namespace {

// The agent's path text as the kernel wants it. Nothing for a path that holds
// a NUL byte: the kernel would read the shorter path before it, another file.
std::optional<std::string> Native(const std::string& path) {
  if (HasNul(path)) return std::nullopt;
  std::string p = IsAscii(path) ? path : Win1252ToUtf8(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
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

bool StatOf(const std::string& path, struct stat& st) {
  const std::optional<std::string> native = Native(path);
  return native && ::stat(native->c_str(), &st) == 0;
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      throw EInOutError("Impossible d'écrire le fichier " + path + ": " + ErrnoText(err));
    }
    done += static_cast<size_t>(n);
  }
}

// Writes and closes; the close is checked too, since a full disk may only show there.
void WriteFd(UniqueFd fd, std::string_view bytes, const std::string& path) {
  WriteAll(fd.get(), bytes, path);
  if (fd.Close() != 0) {
    const int err = errno;
    throw EInOutError("Impossible d'écrire le fichier " + path + ": " + ErrnoText(err));
  }
}

// Writes a file just opened at `native`, removing it when it could not be finished.
void WriteOpened(UniqueFd fd, const std::string& native, std::string_view bytes,
                 const std::string& path) {
  if (!fd) {
    const int err = errno;
    throw EInOutError("Impossible de créer le fichier " + path + ": " + ErrnoText(err));
  }
  try {
    WriteFd(std::move(fd), bytes, path);
  } catch (...) {
    ::unlink(native.c_str());  // never leave half a file behind
    throw;
  }
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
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
  if (::lstat(target->c_str(), &st) == 0) return false;
  return ::rename(source->c_str(), target->c_str()) == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to, std::string* reason) {
  const std::optional<std::string> source = Native(from), target = Native(to);
  if (!source || !target) {
    if (reason) *reason = NulPathRefused(source ? to : from);
    return false;
  }
  if (::rename(source->c_str(), target->c_str()) == 0) return true;
  const int err = errno;
  if (reason) *reason = ErrnoText(err);
  return false;
}

bool CreateDirectories(const std::string& path) {
  const std::optional<std::string> native = Native(path);
  if (!native) return false;
  const std::string& p = *native;
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '/') continue;
    const std::string part = p.substr(0, i);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return DirectoryExists(path);
}

bool ReadFile(const std::string& path, std::string& bytes) {
  const std::optional<std::string> native = Native(path);
  if (!native) return false;
  // O_NONBLOCK: opening a FIFO put at the name must not wait for a writer.
  // Only a regular file is read: a FIFO or a device (/dev/zero) could hold the
  // tick forever or fill the memory.
  const UniqueFd fd(::open(native->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  bytes.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    bytes.append(buf, static_cast<size_t>(n));
  }
}

SmallFileRead ReadSmallFile(const std::string& path, size_t maxBytes, std::string& bytes) {
  const std::optional<std::string> native = Native(path);
  if (!native) return SmallFileRead::Unreadable;
  // O_NONBLOCK: opening a FIFO put at the name must not wait for a writer.
  const UniqueFd fd(::open(native->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0) return SmallFileRead::Unreadable;
  if (!S_ISREG(st.st_mode)) return SmallFileRead::NotRegular;
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return SmallFileRead::TooLarge;
  bytes.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SmallFileRead::Unreadable;
    if (n == 0) return SmallFileRead::Read;
    if (bytes.size() + static_cast<size_t>(n) > maxBytes) return SmallFileRead::TooLarge;
    bytes.append(buf, static_cast<size_t>(n));
  }
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const std::string native = NativeOrRaise(path);
  WriteOpened(
      UniqueFd(::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644)),
      native, bytes, path);
}

void WriteNewFile(const std::string& path, std::string_view bytes) {
  const std::string native = NativeOrRaise(path);
  // unlink takes the name itself away, a link included, and never its target.
  // Its failure needs no handling: with the name still taken, the exclusive
  // creation below fails and reports why.
  static_cast<void>(::unlink(native.c_str()));
  // O_EXCL: a name taken again meanwhile (a link above all) fails the creation
  // instead of being written through; O_NOFOLLOW says the same to any reader.
  WriteOpened(
      UniqueFd(::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)),
      native, bytes, path);
}

void AppendFile(const std::string& path, std::string_view bytes) {
  UniqueFd fd(::open(NativeOrRaise(path).c_str(),
                     O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0644));
  if (!fd) {
    const int err = errno;
    throw EInOutError("Impossible d'ouvrir le fichier " + path + ": " + ErrnoText(err));
  }
  WriteFd(std::move(fd), bytes, path);
}

bool GetFileDate(const std::string& path, TDateTime& localTime) {
  struct stat st {};
  if (!StatOf(path, st)) return false;
  localTime = FileTimeToLocal(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return true;
}

bool SetFileDate(const std::string& path, TDateTime localTime) {
  const std::optional<std::string> native = Native(path);
  if (!native) return false;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(LocalDateTimeToUnix(localTime));
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, native->c_str(), times, 0) == 0;
}

bool ScanDirectory(const std::string& dir, const std::function<bool(std::string_view)>& wants,
                   const std::function<void(const DirEntry&)>& visit, bool needAttributes) {
  const std::optional<std::string> native = Native(dir.empty() ? std::string(".") : dir);
  if (!native) return false;
  const UniqueDir d(::opendir(native->c_str()));
  if (!d) return false;
  const int dfd = ::dirfd(d.get());
  std::string converted;
  while (const dirent* e = ::readdir(d.get())) {
    const char* raw = e->d_name;
    if (raw[0] == '.') continue;  // hidden files, "." and ".."
    if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
    std::string_view name(raw);
    if (!IsAscii(name)) {
      converted = Utf8ToWin1252(name);
      name = converted;
    }
    if (!wants(name)) continue;
    if (!needAttributes && e->d_type == DT_REG) {
      DirEntry entry;
      entry.Name = name;
      visit(entry);
      continue;
    }
    struct stat st {};
    if (::fstatat(dfd, raw, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    DirEntry entry;
    entry.Name = name;
    entry.Size = static_cast<uint64_t>(st.st_size);
    entry.MTimeSec = st.st_mtim.tv_sec;
    entry.MTimeNsec = st.st_mtim.tv_nsec;
    visit(entry);
  }
  return true;
}

void FailWritesPastFileSizeLimit() {
  std::signal(SIGXFSZ, SIG_IGN);  // write() then fails with EFBIG
}

std::string ExecutablePath() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::string();
  return Utf8ToWin1252(std::string_view(buf.data(), static_cast<size_t>(n)));
}

}  // namespace korvane::platform

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/FileSystem.h"
#include "base/Exceptions.h"
#include "base/Win1252.h"

namespace korvane::platform {

const char kPathDelim = '/';

namespace {

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The agent's path text as the kernel wants it.
std::string Native(const std::string& path) {
  std::string p = IsAscii(path) ? path : Win1252ToUtf8(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::string ErrorText(int err) {
  return Utf8ToWin1252(std::strerror(err));
}

bool StatOf(const std::string& path, struct stat& st) {
  return ::stat(Native(path).c_str(), &st) == 0;
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw EInOutError("Impossible d'écrire le fichier " + path + ": " + ErrorText(err));
    }
    done += static_cast<size_t>(n);
  }
}

void WriteFd(int fd, std::string_view bytes, const std::string& path) {
  WriteAll(fd, bytes, path);
  if (::close(fd) != 0)
    throw EInOutError("Impossible d'écrire le fichier " + path + ": " + ErrorText(errno));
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
  return ::unlink(Native(path).c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  const std::string target = Native(to);
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) return false;
  return ::rename(Native(from).c_str(), target.c_str()) == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  return ::rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

bool CreateDirectories(const std::string& path) {
  const std::string p = Native(path);
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '/') continue;
    const std::string part = p.substr(0, i);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return DirectoryExists(path);
}

bool ReadFile(const std::string& path, std::string& bytes) {
  const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return n == 0;
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const std::string native = Native(path);
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw EInOutError("Impossible de créer le fichier " + path + ": " + ErrorText(errno));
  try {
    WriteFd(fd, bytes, path);
  } catch (...) {
    ::unlink(native.c_str());  // never leave half a file behind
    throw;
  }
}

void AppendFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw EInOutError("Impossible d'ouvrir le fichier " + path + ": " + ErrorText(errno));
  WriteFd(fd, bytes, path);
}

bool GetFileDate(const std::string& path, TDateTime& localTime) {
  struct stat st {};
  if (!StatOf(path, st)) return false;
  localTime = UnixToLocalDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return true;
}

bool SetFileDate(const std::string& path, TDateTime localTime) {
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(LocalDateTimeToUnix(localTime));
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, Native(path).c_str(), times, 0) == 0;
}

bool ScanDirectory(const std::string& dir, const std::function<bool(std::string_view)>& wants,
                   const std::function<void(const DirEntry&)>& visit, bool needAttributes) {
  const std::string native = Native(dir.empty() ? std::string(".") : dir);
  DIR* d = ::opendir(native.c_str());
  if (!d) return false;
  const int dfd = ::dirfd(d);
  std::string converted;
  while (const dirent* e = ::readdir(d)) {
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
  ::closedir(d);
  return true;
}

std::string ExecutablePath() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::string();
  return Utf8ToWin1252(std::string_view(buf.data(), static_cast<size_t>(n)));
}

}  // namespace korvane::platform

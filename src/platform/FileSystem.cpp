// What both systems' file systems share: paths refused for a NUL byte, the
// whole-file reading and writing over the system's calls (FileSystemSystem.h)
// with their messages, and the range of file dates.
#include "platform/FileSystem.h"

#include <utility>

#include "base/Exceptions.h"
#include "base/NulText.h"
#include "platform/FileSystemSystem.h"
#include "platform/LocalTime.h"

namespace korvane::platform {

namespace file_system {

std::optional<std::string> Native(const std::string& path) {
  if (HasNul(path)) return std::nullopt;
  return SystemPath(path);
}

std::string NativeOrRaise(const std::string& path) {
  std::optional<std::string> native = Native(path);
  if (!native) throw EInOutError(NulPathRefused(path));
  return std::move(*native);
}

std::string NulPathRefused(const std::string& path) {
  return NulRefused("le nom de fichier " + ShowNul(path));
}

}  // namespace file_system

using namespace file_system;

namespace {

// Sole owner of one open file.
class OpenFile {
 public:
  explicit OpenFile(FileHandle file) : file_(file) {}
  ~OpenFile() {
    std::string ignored;
    if (file_ != kNoFile) static_cast<void>(CloseFile(file_, ignored));
  }
  OpenFile(OpenFile&& other) noexcept : file_(std::exchange(other.file_, kNoFile)) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  OpenFile& operator=(OpenFile&&) = delete;

  FileHandle get() const { return file_; }
  explicit operator bool() const { return file_ != kNoFile; }
  // Closes now; false with `error` set when the system reported a failure.
  bool Close(std::string& error) { return CloseFile(std::exchange(file_, kNoFile), error); }

 private:
  FileHandle file_;
};

EInOutError WriteFailed(const std::string& path, const std::string& reason) {
  return EInOutError("Impossible d'écrire le fichier " + path + ": " + reason);
}

// Writes and closes; the close is checked too, since a full disk may only show there.
void WriteAndClose(OpenFile file, std::string_view bytes, const std::string& path) {
  std::string error;
  size_t done = 0;
  while (done < bytes.size()) {
    size_t written = 0;
    if (!WriteSome(file.get(), bytes.data() + done, bytes.size() - done, written, error))
      throw WriteFailed(path, error);
    done += written;
  }
  if (!file.Close(error)) throw WriteFailed(path, error);
}

// Creates the file at `native` as `mode` says and writes it, removing it when
// it could not be finished.
void WriteCreated(const std::string& native, WriteMode mode, std::string_view bytes,
                  const std::string& path) {
  std::string error;
  OpenFile file(OpenForWriting(native, mode, error));
  if (!file) throw EInOutError("Impossible de créer le fichier " + path + ": " + error);
  try {
    WriteAndClose(std::move(file), bytes, path);
  } catch (...) {
    static_cast<void>(RemoveFile(native));  // never leave half a file behind
    throw;
  }
}

}  // namespace

Outcome ReplaceFile(const std::string& from, const std::string& to) {
  const std::optional<std::string> source = Native(from), target = Native(to);
  if (!source || !target) return Outcome::Failure(NulPathRefused(source ? to : from));
  return MoveReplacing(*source, *target);
}

bool ReadFile(const std::string& path, std::string& bytes) {
  const std::optional<std::string> native = Native(path);
  if (!native) return false;
  FileHandle handle = kNoFile;
  const Opened opened = OpenForReading(*native, handle);
  const OpenFile file(handle);
  if (opened != Opened::File) return false;
  bytes.clear();
  char buf[65536];
  for (;;) {
    size_t n = 0;
    if (!ReadSome(file.get(), buf, sizeof buf, n)) return false;
    if (n == 0) return true;
    bytes.append(buf, n);
  }
}

SmallFileRead ReadSmallFile(const std::string& path, size_t maxBytes, std::string& bytes) {
  const std::optional<std::string> native = Native(path);
  if (!native) return SmallFileRead::Unreadable;
  FileHandle handle = kNoFile;
  const Opened opened = OpenForReading(*native, handle);
  const OpenFile file(handle);
  if (opened == Opened::Unreadable) return SmallFileRead::Unreadable;
  if (opened == Opened::NotRegular) return SmallFileRead::NotRegular;
  uint64_t size = 0;
  if (!SizeOf(file.get(), size)) return SmallFileRead::Unreadable;
  if (size > maxBytes) return SmallFileRead::TooLarge;
  bytes.clear();
  char buf[65536];
  for (;;) {
    size_t n = 0;
    if (!ReadSome(file.get(), buf, sizeof buf, n)) return SmallFileRead::Unreadable;
    if (n == 0) return SmallFileRead::Read;
    if (bytes.size() + n > maxBytes) return SmallFileRead::TooLarge;
    bytes.append(buf, n);
  }
}

void WriteFile(const std::string& path, std::string_view bytes) {
  WriteCreated(NativeOrRaise(path), WriteMode::Replace, bytes, path);
}

void WriteNewFile(const std::string& path, std::string_view bytes) {
  WriteCreated(NativeOrRaise(path), WriteMode::New, bytes, path);
}

void AppendFile(const std::string& path, std::string_view bytes) {
  const std::string native = NativeOrRaise(path);
  std::string error;
  OpenFile file(OpenForWriting(native, WriteMode::Append, error));
  if (!file) throw EInOutError("Impossible d'ouvrir le fichier " + path + ": " + error);
  // A write that stops part-way (a full disk writes what fits in the file's
  // last block) is cut off again: the file never ends in part of the bytes,
  // where the next append would run on from it.
  uint64_t before = 0;
  const bool sized = SizeOf(file.get(), before);
  try {
    WriteAndClose(std::move(file), bytes, path);
  } catch (...) {
    if (sized) static_cast<void>(TruncateFile(native, before));
    throw;
  }
}

TDateTime FileTimeToLocal(int64_t seconds, int64_t nanoseconds) {
  try {
    return UnixToLocalDateTime(seconds, nanoseconds);
  } catch (const EConvertError&) {
    // Out of range: any Unix time after 1970 that no date-time holds lies past
    // year 9999, any one before lies before year 1.
    return seconds > 0 ? EncodeDateTime({9999, 12, 31, 23, 59, 59, 999})
                       : EncodeDateTime({1, 1, 1, 0, 0, 0, 0});
  }
}

}  // namespace korvane::platform

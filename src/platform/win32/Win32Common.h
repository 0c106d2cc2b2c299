// What the win32 implementations share: the system's text for an error code,
// sole owners of a handle, and the conversions between a file time and a
// Unix time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace korvane::platform {

// The system's text for an error code (from GetLastError()), in the ANSI code
// page, without its closing line break; the code in figures when the system
// has no text for it.
std::string SystemErrorText(DWORD error);

// The agent's own code page.
constexpr UINT kAgentCodePage = 1252;

// Text from one code page to another through UTF-16; a character the target
// lacks becomes its nearest look-alike or its default character ("?" for
// Windows-1252). Text the source code page cannot read passes unchanged.
std::string Recode(std::string_view text, UINT from, UINT to);

// The agent's text in UTF-16 for the system's wide-character interfaces, and
// back; a character Windows-1252 lacks becomes its nearest look-alike or "?".
std::wstring ToUtf16(std::string_view text);
std::string FromUtf16(std::wstring_view text);

// Sole owner of one handle, released on every path out of the scope that
// opened it. `kNone` is the value the opening call gives on failure.
template <BOOL(WINAPI* Release)(HANDLE), intptr_t kNone>
class UniqueWinHandle {
 public:
  UniqueWinHandle() = default;
  explicit UniqueWinHandle(HANDLE h) : h_(h) {}
  ~UniqueWinHandle() { Close(); }
  UniqueWinHandle(UniqueWinHandle&& other) noexcept : h_(std::exchange(other.h_, None())) {}
  UniqueWinHandle& operator=(UniqueWinHandle&& other) noexcept {
    if (this != &other) {
      Close();
      h_ = std::exchange(other.h_, None());
    }
    return *this;
  }
  UniqueWinHandle(const UniqueWinHandle&) = delete;
  UniqueWinHandle& operator=(const UniqueWinHandle&) = delete;

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != None(); }

  // Releases now; false when the system refused (GetLastError() tells why), so
  // that a caller for whom the release can fail (a write's last flush) sees it.
  bool Close() {
    if (h_ == None()) return true;
    return Release(std::exchange(h_, None())) != FALSE;
  }

 private:
  static HANDLE None() { return reinterpret_cast<HANDLE>(kNone); }
  HANDLE h_ = None();
};

// A file handle (CreateFileA gives INVALID_HANDLE_VALUE on failure), an event
// (null on failure) and a directory search (FindFirstFileA).
using UniqueFile = UniqueWinHandle<::CloseHandle, -1>;
using UniqueEvent = UniqueWinHandle<::CloseHandle, 0>;
using UniqueFind = UniqueWinHandle<::FindClose, -1>;

// A file time counts 100-nanosecond steps from 1601-01-01 00:00 UTC.
constexpr int64_t kFileTimeTicksPerSecond = 10000000;
constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600;  // 1601 to 1970

inline void FileTimeToUnix(const FILETIME& ft, int64_t& seconds, int64_t& nanoseconds) {
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  seconds = ticks / kFileTimeTicksPerSecond - kUnixEpochInFileTimeSeconds;
  nanoseconds = ticks % kFileTimeTicksPerSecond * 100;
}

// The caller keeps `seconds` between 1601 and year 30827, what a file time holds.
inline FILETIME UnixToFileTime(int64_t seconds, int64_t nanoseconds) {
  const uint64_t ticks = static_cast<uint64_t>(
      (seconds + kUnixEpochInFileTimeSeconds) * kFileTimeTicksPerSecond + nanoseconds / 100);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

}  // namespace korvane::platform

// Sole owner of one system handle (a descriptor, a directory stream), released
// on every path out of the scope that opened it, an exception included.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <utility>

namespace korvane::platform {

template <typename Handle, int (*Release)(Handle), Handle kNone>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle h) : h_(h) {}
  ~UniqueHandle() { Close(); }
  UniqueHandle(UniqueHandle&& other) noexcept : h_(std::exchange(other.h_, kNone)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Close();
      h_ = std::exchange(other.h_, kNone);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle get() const { return h_; }
  explicit operator bool() const { return h_ != kNone; }

  // Releases now; the system's answer (0 on success, else -1 with errno), so
  // that a caller for whom the release can fail (a write's last flush) sees it.
  int Close() {
    if (h_ == kNone) return 0;
    return Release(std::exchange(h_, kNone));
  }

 private:
  Handle h_ = kNone;
};

using UniqueFd = UniqueHandle<int, ::close, -1>;
using UniqueDir = UniqueHandle<DIR*, ::closedir, nullptr>;

}  // namespace korvane::platform

// Read access to the system registry, the way the agent finds the Big Brother
// client's settings. Where the system has no registry, an export of the keys in
// the .reg text format that Windows' registry editor writes stands in for it
// (platform/posix/RegistryPosix.h says where it lies).
#pragma once

#include <memory>
#include <string>

#include "base/Exceptions.h"

namespace korvane::platform {

// A registry that cannot be read, or a value of another type than asked for.
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ERegistryException"; }
};

enum class RootKey { CurrentUser, LocalMachine };

// Which view of the keys under HKEY_LOCAL_MACHINE\SOFTWARE a 64-bit Windows
// reads: 32-bit programs keep theirs apart. The Big Brother client is one, so
// its keys are read in the 32-bit programs' view; the installation of a library
// the agent loads must be of the agent's own kind, so it is read in the agent's
// own view. Where there is one view only, both read the same keys.
enum class RegistryView { Programs32, Own };

class TRegistry {
 public:
  explicit TRegistry(RootKey root = RootKey::LocalMachine,
                     RegistryView view = RegistryView::Programs32);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Opens Key (a path below the root, "\"-separated, without regard to case).
  // False when there is no such key; ERegistryException when the registry
  // itself cannot be read.
  [[nodiscard]] bool OpenKeyReadOnly(const std::string& Key);
  // The string value Name of the open key ("" for its unnamed value). Empty text
  // when there is no such value or no open key; ERegistryException when the
  // value is not a string; EConvertError when it holds a NUL byte, which would
  // cut the name or path it becomes.
  std::string ReadString(const std::string& Name);
  void CloseKey();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvane::platform

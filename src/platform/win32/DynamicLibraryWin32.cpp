#include <windows.h>

#include <utility>

#include "platform/DynamicLibrary.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {

namespace {

// The reason of the last failure, naming what failed.
std::string LastError(const std::string& what) {
  return what + ": " + SystemErrorText(::GetLastError());
}

}  // namespace

DynamicLibrary::DynamicLibrary(const std::string& nameOrPath) {
  if (nameOrPath.find('\0') != std::string::npos) {
    error_ = "nom de bibliothèque invalide (octet nul)";
    return;
  }
  // The system's loader reads "\" only.
  std::string native = nameOrPath;
  for (char& c : native)
    if (c == '/') c = '\\';
  // No message box for a library that is missing a part or is no library: the
  // agent may run where nobody would answer it. The imports of a library are
  // all bound when it loads, so a missing one fails here.
  DWORD previousMode = 0;
  const bool quiet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode) != FALSE;
  handle_ = ::LoadLibraryA(native.c_str());
  if (handle_ == nullptr) error_ = LastError(nameOrPath);
  if (quiet) ::SetThreadErrorMode(previousMode, nullptr);
}

DynamicLibrary::~DynamicLibrary() {
  Close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

void* DynamicLibrary::Symbol(const std::string& name) {
  if (handle_ == nullptr) {
    if (error_.empty()) error_ = "aucune bibliothèque ouverte";
    return nullptr;
  }
  if (name.find('\0') != std::string::npos) {
    error_ = "nom de symbole invalide (octet nul)";
    return nullptr;
  }
  void* address =
      reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name.c_str()));
  if (address == nullptr) error_ = LastError("symbole absent: " + name);
  return address;
}

void DynamicLibrary::Close() {
  if (handle_ == nullptr) return;
  if (!::FreeLibrary(static_cast<HMODULE>(handle_))) error_ = LastError("FreeLibrary");
  handle_ = nullptr;
}

std::string ModuleFileName(const std::string& baseName) {
  return baseName + ".dll";
}

std::string SystemLibraryFileName(const std::string& baseName, const std::string&) {
  return baseName + ".dll";
}

}  // namespace korvane::platform

#include <dlfcn.h>

#include <utility>

#include "base/Win1252.h"
#include "platform/DynamicLibrary.h"

namespace korvane::platform {

namespace {

// dlerror() clears itself when read; without a reason the fallback (the
// agent's own Windows-1252 text) still says something.
std::string LastError(std::string fallback) {
  const char* text = ::dlerror();
  return text != nullptr ? Utf8ToWin1252(text) : fallback;
}

}  // namespace

DynamicLibrary::DynamicLibrary(const std::string& nameOrPath) {
  if (nameOrPath.find('\0') != std::string::npos) {
    error_ = "nom de bibliothèque invalide (octet nul)";
    return;
  }
  ::dlerror();
  // RTLD_NOW: a symbol the library lacks fails the load, not a later call.
  // RTLD_LOCAL: what one library brings does not serve another by accident.
  handle_ = ::dlopen(Win1252ToUtf8(nameOrPath).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) error_ = LastError("dlopen a échoué");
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
  // A symbol may legitimately be null: only dlerror tells a failure apart.
  ::dlerror();
  void* address = ::dlsym(handle_, name.c_str());
  if (address == nullptr) error_ = LastError("symbole absent: " + name);
  return address;
}

void DynamicLibrary::Close() {
  if (handle_ == nullptr) return;
  if (::dlclose(handle_) != 0) error_ = LastError("dlclose a échoué");
  handle_ = nullptr;
}

std::string ModuleFileName(const std::string& baseName) {
  return baseName + ".so";
}

std::string SystemLibraryFileName(const std::string& baseName, const std::string& majorVersion) {
  return "lib" + baseName + ".so." + majorVersion;
}

}  // namespace korvane::platform

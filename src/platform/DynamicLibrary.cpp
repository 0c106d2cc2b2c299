#include "platform/DynamicLibrary.h"

#include <utility>

#include "platform/DynamicLibrarySystem.h"

namespace korvane::platform {

DynamicLibrary::DynamicLibrary(const std::string& nameOrPath) {
  // The system would read the shorter name before a NUL: another library.
  if (nameOrPath.find('\0') != std::string::npos) {
    error_ = "nom de bibliothèque invalide (octet nul)";
    return;
  }
  handle_ = library_system::Open(nameOrPath, error_);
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
  return library_system::Find(handle_, name, error_);
}

void DynamicLibrary::Close() {
  if (handle_ == nullptr) return;
  (void)library_system::Close(std::exchange(handle_, nullptr), error_);
}

}  // namespace korvane::platform

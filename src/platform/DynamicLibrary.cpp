#include "platform/DynamicLibrary.h"

#include <utility>

#include "platform/DynamicLibrarySystem.h"
#include "platform/FileSystem.h"

namespace korvane::platform {

DynamicLibrary::DynamicLibrary(const std::string& nameOrPath) {
  // The system would read the shorter name before a NUL: another library.
  if (nameOrPath.find('\0') != std::string::npos) {
    error_ = "nom de bibliothèque invalide (octet nul)";
    return;
  }
  // A relative path is completed with the current folder, which whoever starts
  // the agent chooses: only a name alone or a full path is taken.
  if (nameOrPath.find_first_of("/\\") != std::string::npos &&
      !library_system::IsFullPath(nameOrPath)) {
    error_ = nameOrPath + ": chemin relatif refusé (un nom seul ou un chemin complet)";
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

std::string ExecutableFolder() {
  const std::string path = ExecutablePath();
  const size_t cut = path.find_last_of(kPathDelim);
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

DynamicLibrary OpenFromFolders(const std::vector<std::string>& fileNames,
                               const std::vector<std::string>& folders, std::string& error,
                               std::string& opened) {
  std::string firstFailure;
  std::string loaderReason;  // the system loader's, when it was asked by name
  std::string looked;
  for (const std::string& folder : folders) {
    looked += (looked.empty() ? "" : ", ") + (folder.empty() ? "bibliothèques du système" : folder);
    for (const std::string& name : fileNames) {
      const std::string path = folder + name;
      // A file that is not there says nothing worth keeping; one that is there
      // and fails (another system's, damaged, missing a part) does.
      if (!folder.empty() && !FileExists(path)) continue;
      DynamicLibrary library(path);
      if (library.IsOpen()) {
        error.clear();
        opened = path;
        return library;
      }
      std::string& reason = folder.empty() ? loaderReason : firstFailure;
      if (reason.empty()) reason = library.Error();
    }
  }
  if (!firstFailure.empty())
    error = firstFailure;
  else if (!loaderReason.empty())
    error = loaderReason;
  else
    error = "absente de : " + looked;
  return DynamicLibrary();
}

}  // namespace korvane::platform

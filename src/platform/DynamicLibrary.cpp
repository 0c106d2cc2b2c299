#include "platform/DynamicLibrary.h"

#include <utility>

#include "platform/DynamicLibrarySystem.h"
#include "platform/FileSystem.h"

namespace korvane::platform {

Outcome DynamicLibrary::Open(const std::string& nameOrPath) {
  (void)Close();  // what the object held; how it went changes nothing here
  // The system would read the shorter name before a NUL: another library.
  if (nameOrPath.find('\0') != std::string::npos)
    return Outcome::Failure("nom de bibliothèque invalide (octet nul)");
  // A relative path is completed with the current folder, which whoever starts
  // the agent chooses: only a name alone or a full path is taken.
  if (nameOrPath.find_first_of("/\\") != std::string::npos &&
      !library_system::IsFullPath(nameOrPath))
    return Outcome::Failure(nameOrPath +
                            ": chemin relatif refusé (un nom seul ou un chemin complet)");
  return library_system::Open(nameOrPath, handle_);
}

DynamicLibrary::~DynamicLibrary() {
  (void)Close();  // nobody is left to tell
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    (void)Close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Outcome DynamicLibrary::Symbol(const std::string& name, void*& address) {
  address = nullptr;
  if (handle_ == nullptr) return Outcome::Failure("aucune bibliothèque ouverte");
  if (name.find('\0') != std::string::npos)
    return Outcome::Failure("nom de symbole invalide (octet nul)");
  return library_system::Find(handle_, name, address);
}

Outcome DynamicLibrary::Close() {
  if (handle_ == nullptr) return Outcome();
  return library_system::Close(std::exchange(handle_, nullptr));
}

std::string ExecutableFolder() {
  const std::string path = ExecutablePath();
  const size_t cut = path.find_last_of(kPathDelim);
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

Outcome OpenFromFolders(const std::vector<std::string>& fileNames,
                        const std::vector<std::string>& folders, DynamicLibrary& library,
                        std::string& opened) {
  Outcome firstFailure;
  Outcome loaderFailure;  // the system loader's, when it was asked by name
  std::string looked;
  for (const std::string& folder : folders) {
    looked += (looked.empty() ? "" : ", ") + (folder.empty() ? "bibliothèques du système" : folder);
    for (const std::string& name : fileNames) {
      const std::string path = folder + name;
      // A file that is not there says nothing worth keeping; one that is there
      // and fails (another system's, damaged, missing a part) does.
      if (!folder.empty() && !FileExists(path)) continue;
      Outcome tried = library.Open(path);
      if (tried.Ok()) {
        opened = path;
        return tried;
      }
      Outcome& kept = folder.empty() ? loaderFailure : firstFailure;
      if (kept.Ok()) kept = std::move(tried);
    }
  }
  if (!firstFailure.Ok()) return firstFailure;
  if (!loaderFailure.Ok()) return loaderFailure;
  return Outcome::Failure("absente de : " + looked);
}

}  // namespace korvane::platform

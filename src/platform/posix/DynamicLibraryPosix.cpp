#include <dlfcn.h>

#include "base/Win1252.h"
#include "platform/DynamicLibrary.h"
#include "platform/DynamicLibrarySystem.h"

namespace korvane::platform {

namespace {

// dlerror() clears itself when read; without a reason the fallback (the
// agent's own Windows-1252 text) still says something.
std::string LastError(std::string fallback) {
  const char* text = ::dlerror();
  return text != nullptr ? Utf8ToWin1252(text) : fallback;
}

}  // namespace

namespace library_system {

bool IsFullPath(const std::string& path) {
  return !path.empty() && path[0] == '/';
}

void* Open(const std::string& nameOrPath, std::string& error) {
  ::dlerror();
  // RTLD_NOW: a symbol the library lacks fails the load, not a later call.
  // RTLD_LOCAL: what one library brings does not serve another by accident.
  void* handle = ::dlopen(Win1252ToUtf8(nameOrPath).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) error = LastError("dlopen a échoué");
  return handle;
}

void* Find(void* handle, const std::string& name, std::string& error) {
  // A symbol may legitimately be null: only dlerror tells a failure apart.
  ::dlerror();
  void* address = ::dlsym(handle, name.c_str());
  if (address == nullptr) error = LastError("symbole absent: " + name);
  return address;
}

bool Close(void* handle, std::string& error) {
  if (::dlclose(handle) == 0) return true;
  error = LastError("dlclose a échoué");
  return false;
}

}  // namespace library_system

std::string ModuleFileName(const std::string& baseName) {
  return baseName + ".so";
}

std::string SystemLibraryFileName(const std::string& baseName, const std::string& majorVersion) {
  return "lib" + baseName + ".so." + majorVersion;
}

std::string SystemLibraryFolder() {
  return std::string();
}

}  // namespace korvane::platform

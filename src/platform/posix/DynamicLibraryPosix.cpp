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

// dlopen and its kin give a text and no code: the failures carry 0.
Outcome Open(const std::string& nameOrPath, void*& handle) {
  ::dlerror();
  // RTLD_NOW: a symbol the library lacks fails the load, not a later call.
  // RTLD_LOCAL: what one library brings does not serve another by accident.
  handle = ::dlopen(Win1252ToUtf8(nameOrPath).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Outcome::Failure(LastError("dlopen a échoué"));
  return Outcome();
}

Outcome Find(void* handle, const std::string& name, void*& address) {
  // A symbol may legitimately be null: only dlerror tells a failure apart.
  ::dlerror();
  address = ::dlsym(handle, name.c_str());
  if (address == nullptr) return Outcome::Failure(LastError("symbole absent: " + name));
  return Outcome();
}

Outcome Close(void* handle) {
  if (::dlclose(handle) == 0) return Outcome();
  return Outcome::Failure(LastError("dlclose a échoué"));
}

}  // namespace library_system

}  // namespace korvane::platform

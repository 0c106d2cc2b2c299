#include <windows.h>

#include "platform/DynamicLibrary.h"
#include "platform/DynamicLibrarySystem.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {

namespace {

// The last failure, its reason naming what failed.
Outcome LastError(const std::string& what) {
  const DWORD code = ::GetLastError();
  return Outcome::Failure(what + ": " + SystemErrorText(code), static_cast<long>(code));
}

}  // namespace

namespace library_system {

bool IsFullPath(const std::string& path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  const bool drive = path.size() >= 3 && path[1] == ':' && separator(path[2]);
  return drive || (path.size() >= 2 && separator(path[0]) && separator(path[1]));
}

Outcome Open(const std::string& nameOrPath, void*& handle) {
  // The system's loader reads "\" only.
  std::string native = nameOrPath;
  for (char& c : native)
    if (c == '/') c = '\\';
  // Where the library comes from is never left to the current folder or the
  // PATH, which anybody who starts the agent chooses: a full path is taken as
  // it is, a name alone from the executable's folder or the system folder.
  // What the library imports is looked for beside it, then in those folders.
  const DWORD where = LOAD_LIBRARY_SEARCH_DEFAULT_DIRS |
                      (IsFullPath(native) ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR : 0);
  // No message box for a library that is missing a part or is no library: the
  // agent may run where nobody would answer it. The imports of a library are
  // all bound when it loads, so a missing one fails here.
  DWORD previousMode = 0;
  const bool quiet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode) != FALSE;
  handle = ::LoadLibraryExA(native.c_str(), nullptr, where);
  // Read before SetThreadErrorMode, which may set the last error again.
  const Outcome loaded = handle != nullptr ? Outcome() : LastError(nameOrPath);
  if (quiet) ::SetThreadErrorMode(previousMode, nullptr);
  return loaded;
}

Outcome Find(void* handle, const std::string& name, void*& address) {
  address = reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name.c_str()));
  if (address == nullptr) return LastError("symbole absent: " + name);
  return Outcome();
}

Outcome Close(void* handle) {
  if (::FreeLibrary(static_cast<HMODULE>(handle))) return Outcome();
  return LastError("FreeLibrary");
}

}  // namespace library_system

std::string ModuleFileName(const std::string& baseName) {
  return baseName + ".dll";
}

std::string SystemLibraryFileName(const std::string& baseName, const std::string&) {
  return baseName + ".dll";
}

std::string SystemLibraryFolder() {
  char folder[MAX_PATH + 1] = {};
  const UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n > MAX_PATH) return std::string();
  return std::string(folder, n) + "\\";
}

}  // namespace korvane::platform

#include <windows.h>

#include "platform/DynamicLibrary.h"
#include "platform/DynamicLibrarySystem.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {

namespace {

// The reason of the last failure, naming what failed.
std::string LastError(const std::string& what) {
  return what + ": " + SystemErrorText(::GetLastError());
}

}  // namespace

namespace library_system {

void* Open(const std::string& nameOrPath, std::string& error) {
  // The system's loader reads "\" only.
  std::string native = nameOrPath;
  for (char& c : native)
    if (c == '/') c = '\\';
  // No message box for a library that is missing a part or is no library: the
  // agent may run where nobody would answer it. The imports of a library are
  // all bound when it loads, so a missing one fails here.
  DWORD previousMode = 0;
  const bool quiet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode) != FALSE;
  HMODULE handle = ::LoadLibraryA(native.c_str());
  if (handle == nullptr) error = LastError(nameOrPath);
  if (quiet) ::SetThreadErrorMode(previousMode, nullptr);
  return handle;
}

void* Find(void* handle, const std::string& name, std::string& error) {
  void* address =
      reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name.c_str()));
  if (address == nullptr) error = LastError("symbole absent: " + name);
  return address;
}

bool Close(void* handle, std::string& error) {
  if (::FreeLibrary(static_cast<HMODULE>(handle))) return true;
  error = LastError("FreeLibrary");
  return false;
}

}  // namespace library_system

std::string ModuleFileName(const std::string& baseName) {
  return baseName + ".dll";
}

std::string SystemLibraryFileName(const std::string& baseName, const std::string&) {
  return baseName + ".dll";
}

}  // namespace korvane::platform

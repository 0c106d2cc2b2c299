// The three calls of the system's library loader that each platform supplies
// for DynamicLibrary; everything else about a library is the same everywhere.
#pragma once

#include <string>

#include "platform/Outcome.h"

namespace korvane::platform::library_system {

// True for a path that depends on neither the current folder nor the current
// drive ("/lib/x.so"; "C:\x.dll", "\\server\share\x.dll").
bool IsFullPath(const std::string& path);
// Opens a library into `handle`; a failure, with `handle` null, when it
// cannot be used.
Outcome Open(const std::string& nameOrPath, void*& handle);
// The address of a symbol into `address`; a failure, with `address` null, when
// there is none.
Outcome Find(void* handle, const std::string& name, void*& address);
// Closes a library; a failure when the system refused.
Outcome Close(void* handle);

}  // namespace korvane::platform::library_system

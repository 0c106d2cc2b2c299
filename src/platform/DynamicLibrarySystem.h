// The three calls of the system's library loader that each platform supplies
// for DynamicLibrary; everything else about a library is the same everywhere.
#pragma once

#include <string>

namespace korvane::platform::library_system {

// True for a path that depends on neither the current folder nor the current
// drive ("/lib/x.so"; "C:\x.dll", "\\server\share\x.dll").
bool IsFullPath(const std::string& path);
// Opens a library; nullptr with `error` set when it cannot be used.
void* Open(const std::string& nameOrPath, std::string& error);
// The address of a symbol; nullptr with `error` set when there is none.
void* Find(void* handle, const std::string& name, std::string& error);
// Closes a library; false with `error` set when the system refused.
bool Close(void* handle, std::string& error);

}  // namespace korvane::platform::library_system

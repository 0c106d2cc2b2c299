// The names libraries go by on Linux, apart from their loading
// (DynamicLibraryPosix.cpp), which a build may replace.
#include <string>

#include "platform/DynamicLibrary.h"

namespace korvane::platform {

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

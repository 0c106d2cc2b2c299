// The version of an executable file, read from its version resource.
#pragma once

#include <cstdint>
#include <string>

#include "platform/VersionResource.h"

namespace korvane {

// The fixed-information record inside a version block; raises "Fixed file info
// not available" when the block holds none.
platform::FixedFileInfo GetFixedFileInfo(const std::string& versionBlock);

// False when the file has no version resource.
bool GetFileVersion(const std::string& fileName, uint32_t& mostSignificant,
                    uint32_t& leastSignificant);

// The two halves of a file version as "major.minor.release.build".
std::string FormatFileVersion(uint32_t mostSignificant, uint32_t leastSignificant);

// "major.minor.release.build", or empty text when the file has no version resource.
std::string GetFileVersionString(const std::string& fileName);

}  // namespace korvane

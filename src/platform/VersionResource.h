// The version resource of an executable file. On Windows it is the file's
// VS_VERSION_INFO; where the system has none, the build embeds the same
// fixed-information record in the executable and it is read back from the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::platform {

// The fixed-information record, laid out as Windows lays out VS_FIXEDFILEINFO.
struct FixedFileInfo {
  uint32_t Signature;  // kFixedFileInfoSignature
  uint32_t StrucVersion;
  uint32_t FileVersionMS;  // major << 16 | minor
  uint32_t FileVersionLS;  // release << 16 | build
  uint32_t ProductVersionMS;
  uint32_t ProductVersionLS;
  uint32_t FileFlagsMask;
  uint32_t FileFlags;
  uint32_t FileOS;
  uint32_t FileType;
  uint32_t FileSubtype;
  uint32_t FileDateMS;
  uint32_t FileDateLS;
};

constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// The version block of a file, which begins with its fixed-information record
// when it holds one; nothing when the file has none (or cannot be read).
std::optional<std::string> ReadVersionBlock(const std::string& fileName);

}  // namespace korvane::platform

// The version resource as Windows reads it: the file's version block, and in
// it the fixed-information record at the block's root.
#include <windows.h>

#include <cstring>

#include "platform/VersionResource.h"

namespace korvane::platform {

static_assert(sizeof(FixedFileInfo) == sizeof(VS_FIXEDFILEINFO));

std::optional<std::string> ReadVersionBlock(const std::string& fileName) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(fileName.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::string block(size, '\0');
  if (!::GetFileVersionInfoA(fileName.c_str(), 0, size, block.data())) return std::nullopt;
  void* record = nullptr;
  UINT length = 0;
  if (::VerQueryValueA(block.data(), "\\", &record, &length) && record != nullptr &&
      length >= sizeof(FixedFileInfo))
    return std::string(static_cast<const char*>(record), sizeof(FixedFileInfo));
  // A block without the record: handed on whole. It begins with the block's
  // own header, never with the record's signature, so the reader of the record
  // reports that the fixed information is not available.
  return block;
}

}  // namespace korvane::platform

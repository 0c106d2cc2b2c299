/*
 * Reads an executable's version: the platform hands over the file's version block,
 * GetFixedFileInfo copies the fixed record from the block's first bytes and checks its signature,
 * and the record's two 32-bit halves become four 16-bit figures.
 */
#include "support/FileInfo.h"

#include <cstdio>
#include <cstring>

#include "base/Exceptions.h"

namespace korvane {

platform::FixedFileInfo GetFixedFileInfo(const std::string& block) {
  platform::FixedFileInfo info{};
  if (block.size() < sizeof info) throw Exception("Fixed file info not available");
  // Copied out rather than cast, since the block's bytes need not be aligned for the record.
  std::memcpy(&info, block.data(), sizeof info);
  if (info.Signature != platform::kFixedFileInfoSignature)
    throw Exception("Fixed file info not available");
  return info;
}

bool GetFileVersion(const std::string& fileName, uint32_t& mostSignificant,
                    uint32_t& leastSignificant) {
  const auto block = platform::ReadVersionBlock(fileName);
  if (!block || block->empty()) return false;
  // A block that holds no record throws here instead of giving false.
  const platform::FixedFileInfo info = GetFixedFileInfo(*block);
  mostSignificant = info.FileVersionMS;
  leastSignificant = info.FileVersionLS;
  return true;
}

std::string GetFileVersionString(const std::string& fileName) {
  uint32_t ms = 0, ls = 0;
  if (!GetFileVersion(fileName, ms, ls)) return std::string();
  return FormatFileVersion(ms, ls);
}

std::string FormatFileVersion(uint32_t ms, uint32_t ls) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", static_cast<int>(ms >> 16),
                static_cast<int>(ms & 0xFFFF), static_cast<int>(ls >> 16),
                static_cast<int>(ls & 0xFFFF));
  return buf;
}

}  // namespace korvane

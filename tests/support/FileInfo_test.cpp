/*
 * Checks two helpers: one prints a version as four decimal numbers, and one reads fixed version
 * information from a block only when the block is long enough and carries the signature.
 */
#include "support/FileInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/Exceptions.h"

namespace korvane {
namespace {

TEST(FileInfo, FourNumbersWithoutLeadingZeros) {
  // Each half gives two numbers, high 16 bits first; 0x000B0000 puts 11 in the third number.
  EXPECT_EQ(FormatFileVersion(0x00020000, 0x000B0000), "2.0.11.0");
  EXPECT_EQ(FormatFileVersion(0x000A0002, 0x0000013B), "10.2.0.315");
}

TEST(FileInfo, VersionBlockWithoutFixedInformationRaises) {
  platform::FixedFileInfo info{};
  info.Signature = platform::kFixedFileInfoSignature;
  info.FileVersionMS = 0x00010002;
  std::string block(sizeof info, '\0');
  std::memcpy(block.data(), &info, sizeof info);
  EXPECT_EQ(GetFixedFileInfo(block).FileVersionMS, 0x00010002u);
  // The first block is shorter than the structure; the second is long enough but holds no
  // signature.
  for (const std::string& bad : {std::string("short"), std::string(sizeof info, 'x')}) {
    try {
      GetFixedFileInfo(bad);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Fixed file info not available");
    }
  }
}

}  // namespace
}  // namespace korvane

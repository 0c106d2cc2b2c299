#include <elf.h>

#include <cstring>

#include "platform/FileSystem.h"
#include "platform/VersionResource.h"

namespace korvane::platform {
namespace {

// Finds a section by name in a 64-bit little-endian ELF image.
std::optional<std::string> FindSection(const std::string& image, const char* wanted) {
  if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0 ||
      image[EI_CLASS] != ELFCLASS64)
    return std::nullopt;
  Elf64_Ehdr eh;
  std::memcpy(&eh, image.data(), sizeof eh);
  const auto sectionAt = [&](size_t i, Elf64_Shdr& sh) {
    const uint64_t off = eh.e_shoff + i * sizeof(Elf64_Shdr);
    if (off + sizeof sh > image.size()) return false;
    std::memcpy(&sh, image.data() + off, sizeof sh);
    return true;
  };
  Elf64_Shdr names;
  if (eh.e_shstrndx == SHN_UNDEF || !sectionAt(eh.e_shstrndx, names)) return std::nullopt;
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    if (!sectionAt(i, sh)) return std::nullopt;
    const uint64_t nameOff = names.sh_offset + sh.sh_name;
    if (nameOff >= image.size()) continue;
    const char* name = image.data() + nameOff;
    const size_t room = image.size() - nameOff;
    if (strnlen(name, room) == room || std::strcmp(name, wanted) != 0) continue;
    if (sh.sh_offset + sh.sh_size > image.size()) return std::nullopt;
    return image.substr(sh.sh_offset, sh.sh_size);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadVersionBlock(const std::string& fileName) {
  std::string image;
  if (!ReadFile(fileName, image)) return std::nullopt;
  return FindSection(image, kVersionSectionName);
}

}  // namespace korvane::platform

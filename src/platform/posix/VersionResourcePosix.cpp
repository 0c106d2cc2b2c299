/*
 * Reads an executable's version record from the ELF section the build puts it in. ReadVersionBlock
 * turns the agent's Windows-1252 path into a UTF-8 path with "/" separators, opens the file and
 * hands the descriptor to FindSection. FindSection reads the file header, the section headers, the
 * name table and the matching section, and gives nothing for a file that is not 64-bit ELF, has
 * tables past its limits or lacks the section.
 */
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "base/Win1252.h"
#include "platform/VersionResource.h"
#include "platform/posix/VersionSection.h"

namespace korvane::platform {
namespace {

// Reads exactly `size` bytes at `offset`; only the headers and the one section
// are read, never the whole executable.
bool ReadAt(int fd, uint64_t offset, void* out, size_t size) {
  auto* p = static_cast<char*>(out);
  while (size > 0) {
    // A short read goes on from where it stopped; end of file before size bytes, or an error,
    // fails.
    const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (n <= 0) return false;
    p += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Finds a section by name in a 64-bit ELF file.
std::optional<std::string> FindSection(int fd, const char* wanted) {
  Elf64_Ehdr eh;
  // These checks bound what is read: at most 4096 headers of exactly the Elf64_Shdr size.
  if (!ReadAt(fd, 0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_shstrndx == SHN_UNDEF || eh.e_shnum == 0 || eh.e_shnum > 4096)
    return std::nullopt;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  if (!ReadAt(fd, eh.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)) ||
      eh.e_shstrndx >= eh.e_shnum)
    return std::nullopt;
  const Elf64_Shdr& names = sections[eh.e_shstrndx];
  // The name table is capped at 1 MiB and the section at 64 KiB.
  if (names.sh_size > (1u << 20)) return std::nullopt;
  std::string table(names.sh_size, '\0');
  if (!ReadAt(fd, names.sh_offset, table.data(), table.size())) return std::nullopt;
  for (const Elf64_Shdr& sh : sections) {
    // c_str() ends in a NUL, so a name running to the table's end stops there; the first matching
    // section is the one returned.
    if (sh.sh_name >= table.size() || std::strcmp(table.c_str() + sh.sh_name, wanted) != 0)
      continue;
    if (sh.sh_size > (1u << 16)) return std::nullopt;
    std::string block(sh.sh_size, '\0');
    if (!ReadAt(fd, sh.sh_offset, block.data(), block.size())) return std::nullopt;
    return block;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadVersionBlock(const std::string& fileName) {
  std::string native = Win1252ToUtf8(fileName);
  for (char& c : native)
    if (c == '\\') c = '/';
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto block = FindSection(fd, KORVANE_VERSION_SECTION);
  ::close(fd);
  return block;
}

}  // namespace korvane::platform

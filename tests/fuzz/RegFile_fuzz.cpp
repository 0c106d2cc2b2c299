// Fuzz target of the reader of registry exports (.reg files, REGEDIT4 or
// version 5 in UTF-16): the input is the file's bytes. Reading ends with the
// keys and values or with an ERegistryException; a second reading finds the
// same. For every key section and value name the text writes: a value found
// is found again under the upper-cased names, its key exists and so do the
// keys above it; a text that deletes nothing has every key it writes. Anything
// else (another exception, a memory error, undefined behaviour, a long run, a
// large allocation) is a finding. Built and run by tests/fuzz/run.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Convert.h"
#include "base/Win1252.h"
#include "platform/RegFile.h"
#include "platform/Registry.h"

namespace {

using korvane::platform::RegFile;

std::optional<RegFile> Read(std::string_view bytes) {
  try {
    return RegFile::Parse(bytes);
  } catch (const korvane::platform::ERegistryException&) {
    return std::nullopt;
  }
}

bool Same(const RegFile::Value* a, const RegFile::Value* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->Type == b->Type && a->Data == b->Data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<RegFile> file = Read(bytes);
  const std::optional<RegFile> again = Read(bytes);
  if (file.has_value() != again.has_value()) std::abort();
  if (!file) return 0;

  // The key sections and value names as written, read from the bytes: an
  // export with a byte order mark is converted first, so only its reading
  // rules are checked.
  std::vector<std::string> keys{""}, names{""};
  for (size_t pos = 0; pos < bytes.size();) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string line = korvane::Trim(bytes.substr(pos, end - pos));
    pos = end + 1;
    if (line.starts_with("[")) keys.push_back(line.substr(1, line.rfind(']') - 1));
    if (line.starts_with("\"")) names.push_back(line.substr(1, line.find('"', 1) - 1));
  }
  // Deletions and the continued lines of long values aside, every key written exists.
  const bool plain = !bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xEF\xBB\xBF") &&
                     bytes.find("[-") == std::string_view::npos &&
                     bytes.find("=hex") == std::string_view::npos;

  for (const std::string& key : keys) {
    const std::string upper = korvane::UpperCase(key);
    if (file->HasKey(key) != again->HasKey(key) || file->HasKey(key) != file->HasKey(upper))
      std::abort();
    if (plain && !key.empty() && !key.starts_with("-") && !file->HasKey(key)) std::abort();
    for (const std::string& name : names) {
      const RegFile::Value* value = file->Find(key, name);
      if (!Same(value, again->Find(key, name))) std::abort();
      if (!Same(value, file->Find(upper, korvane::UpperCase(name)))) std::abort();
      if (value == nullptr) continue;
      if (!file->HasKey(key)) std::abort();
      for (size_t cut = key.find('\\'); cut != std::string::npos; cut = key.find('\\', cut + 1))
        if (!file->HasKey(key.substr(0, cut))) std::abort();
    }
  }
  return 0;
}

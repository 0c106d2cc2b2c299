// The registry stand-in: an export of the keys in the .reg text format, kept in
// a file an administrator can copy from a Windows station.
#include "platform/posix/RegistryPosix.h"

#include <cstdlib>
#include <optional>

#include "base/NulText.h"
#include "platform/FileSystem.h"
#include "platform/RegFile.h"
#include "platform/Registry.h"

namespace korvane::platform {

namespace {

constexpr const char* kDefaultRegistryFile = "/etc/korvane/registry.reg";

const char* RootName(RootKey root) {
  return root == RootKey::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

}  // namespace

std::string RegistryFileName() {
  const char* env = std::getenv("KORVANE_REGISTRY_FILE");
  return env != nullptr && *env != '\0' ? env : kDefaultRegistryFile;
}

struct TRegistry::Impl {
  RootKey Root;
  std::optional<RegFile> File;  // read at the first opening
  std::string CurrentKey;       // full path with root; empty when none is open
};

// An exported file holds one view of the keys.
TRegistry::TRegistry(RootKey root, RegistryView) : impl_(std::make_unique<Impl>()) {
  impl_->Root = root;
}

TRegistry::~TRegistry() = default;

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  CloseKey();
  if (!impl_->File) {
    // No export at all is a station without the keys, not an error; an export
    // that cannot be read or is not one is reported, so a mistake shows.
    const std::string name = RegistryFileName();
    std::string bytes;
    if (!FileExists(name)) {
      impl_->File = RegFile::Parse("REGEDIT4\r\n");
    } else if (!ReadFile(name, bytes)) {
      throw ERegistryException("Lecture impossible du fichier de registre " + name);
    } else {
      impl_->File = RegFile::Parse(bytes);
    }
  }
  std::string path = Key;
  while (!path.empty() && path.front() == '\\') path.erase(0, 1);
  path = std::string(RootName(impl_->Root)) + (path.empty() ? "" : "\\" + path);
  if (!impl_->File->HasKey(path)) return false;
  impl_->CurrentKey = path;
  return true;
}

std::string TRegistry::ReadString(const std::string& Name) {
  if (impl_->CurrentKey.empty()) return std::string();
  const RegFile::Value* v = impl_->File->Find(impl_->CurrentKey, Name);
  if (v == nullptr) return std::string();
  if (v->Type == RegFile::ValueType::Other)
    throw ERegistryException("Type de données incorrect pour '" + Name + "'");
  if (HasNul(v->Data))
    throw EConvertError(NulRefused("la valeur '" + Name + "' de " + impl_->CurrentKey));
  return v->Data;
}

void TRegistry::CloseKey() {
  impl_->CurrentKey.clear();
}

}  // namespace korvane::platform

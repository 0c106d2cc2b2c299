// The registry of Windows, read only. The Big Brother client that the agent
// works beside is a 32-bit program: on 64-bit Windows its keys under
// HKEY_LOCAL_MACHINE\SOFTWARE lie in the 32-bit view of the registry, so its
// keys are opened in that view (on 32-bit Windows there is no other); keys of
// what the agent itself loads are read in its own view.
#include <windows.h>

#include <string>

#include "base/NulText.h"
#include "platform/Registry.h"

namespace korvane::platform {
namespace {

REGSAM ReadAccess(RegistryView view) {
  return KEY_READ | (view == RegistryView::Programs32 ? KEY_WOW64_32KEY : 0);
}

HKEY RootHandle(RootKey root) {
  return root == RootKey::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

const char* RootName(RootKey root) {
  return root == RootKey::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

bool IsString(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ;
}

}  // namespace

struct TRegistry::Impl {
  RootKey Root;
  RegistryView View;
  HKEY Key = nullptr;      // the open key; null when none is open
  std::string CurrentKey;  // its full path with the root, for messages
};

TRegistry::TRegistry(RootKey root, RegistryView view) : impl_(std::make_unique<Impl>()) {
  impl_->Root = root;
  impl_->View = view;
}

TRegistry::~TRegistry() {
  CloseKey();
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  CloseKey();
  std::string path = Key;
  while (!path.empty() && path.front() == '\\') path.erase(0, 1);
  const std::string full = std::string(RootName(impl_->Root)) + (path.empty() ? "" : "\\" + path);
  // The system would end the path at a NUL byte and open another key.
  if (HasNul(path)) return false;
  HKEY key = nullptr;
  const LONG rc =
      ::RegOpenKeyExA(RootHandle(impl_->Root), path.c_str(), 0, ReadAccess(impl_->View), &key);
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return false;
  // A key that exists but may not be read (its permissions) is not a station
  // without the client: reported, so that the mistake shows.
  if (rc != ERROR_SUCCESS)
    throw ERegistryException("Lecture impossible de la clé de registre " + full + " (erreur " +
                             std::to_string(rc) + ")");
  impl_->Key = key;
  impl_->CurrentKey = full;
  return true;
}

std::string TRegistry::ReadString(const std::string& Name) {
  if (impl_->Key == nullptr || HasNul(Name)) return std::string();
  std::string data;
  DWORD type = 0;
  LONG rc = ERROR_MORE_DATA;
  // The value may grow between asking its size and reading it: ask again then.
  while (rc == ERROR_MORE_DATA) {
    DWORD size = 0;
    rc = ::RegQueryValueExA(impl_->Key, Name.c_str(), nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) break;
    if (!IsString(type)) break;
    data.assign(size, '\0');
    rc = ::RegQueryValueExA(impl_->Key, Name.c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(data.data()), &size);
    if (rc == ERROR_SUCCESS) data.resize(size);
  }
  if (rc == ERROR_FILE_NOT_FOUND) return std::string();
  if (rc != ERROR_SUCCESS)
    throw ERegistryException("Lecture impossible de la valeur '" + Name + "' de " +
                             impl_->CurrentKey + " (erreur " + std::to_string(rc) + ")");
  if (!IsString(type)) throw ERegistryException("Type de données incorrect pour '" + Name + "'");
  // A string is stored with its terminating NUL (sometimes several, sometimes
  // none); a NUL before the end would cut the name or path it becomes.
  while (!data.empty() && data.back() == '\0') data.pop_back();
  if (HasNul(data))
    throw EConvertError(NulRefused("la valeur '" + Name + "' de " + impl_->CurrentKey));
  return data;
}

void TRegistry::CloseKey() {
  if (impl_->Key != nullptr) ::RegCloseKey(impl_->Key);
  impl_->Key = nullptr;
  impl_->CurrentKey.clear();
}

}  // namespace korvane::platform

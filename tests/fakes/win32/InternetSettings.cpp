/*
 * Saves, rewrites and restores the current user's DefaultConnectionSettings registry value. The
 * constructor copies the value and its type when it exists. Write replaces the value with a blob
 * built from the flags and texts. The destructor puts the copy back, or deletes the value when
 * nothing was saved.
 */
#include "fakes/win32/InternetSettings.h"

namespace korvane::testkit {
namespace {

constexpr wchar_t kConnections[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr wchar_t kValue[] = L"DefaultConnectionSettings";

}  // namespace

ScopedInternetSettings::ScopedInternetSettings() {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  DWORD type = 0, size = 0;
  // The first query passes no buffer and only learns the size. The second fills a buffer of that
  // size and may lower size to what it wrote.
  if (::RegQueryValueExW(key, kValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::string bytes(size, '\0');
    if (::RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()),
                           &size) == ERROR_SUCCESS)
      saved_ = bytes.substr(0, size);
    savedType_ = type;
  }
  ::RegCloseKey(key);
}

ScopedInternetSettings::~ScopedInternetSettings() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kConnections, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  // A value that was absent or could not be read leaves saved_ empty, so the value is deleted.
  if (saved_)
    ::RegSetValueExW(key, kValue, 0, savedType_, reinterpret_cast<const BYTE*>(saved_->data()),
                     static_cast<DWORD>(saved_->size()));
  else
    ::RegDeleteValueW(key, kValue);
  ::RegCloseKey(key);
}

bool ScopedInternetSettings::Write(uint32_t flags, const std::string& proxy,
                                   const std::string& bypass, const std::string& scriptUrl) {
  std::string blob;
  auto add = [&blob](uint32_t v) {
    // Little-endian, so 0x46 becomes the bytes 46 00 00 00.
    for (int i = 0; i < 4; ++i) blob += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto addText = [&](const std::string& text) {
    add(static_cast<uint32_t>(text.size()));
    blob += text;
  };
  add(0x46);
  // changes_ starts at 0, so the first Write stores 1 and the second stores 2.
  add(++changes_);
  add(flags);
  addText(proxy);
  addText(bypass);
  addText(scriptUrl);
  blob += std::string(32, '\0');
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kConnections, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
    return false;
  const bool written =
      ::RegSetValueExW(key, kValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                       static_cast<DWORD>(blob.size())) == ERROR_SUCCESS;
  ::RegCloseKey(key);
  return written;
}

}  // namespace korvane::testkit

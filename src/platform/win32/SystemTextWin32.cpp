#include <windows.h>

#include <string>
#include <vector>

#include "platform/SystemText.h"

namespace korvane::platform {
namespace {

constexpr UINT kAgentCodePage = 1252;

// Text from one code page to another through UTF-16; a character the target
// lacks becomes its default character.
std::string Recode(std::string_view text, UINT from, UINT to) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int wide = ::MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
  if (wide <= 0) return std::string(text);
  std::wstring utf16(static_cast<size_t>(wide), L'\0');
  ::MultiByteToWideChar(from, 0, text.data(), size, utf16.data(), wide);
  const int bytes = ::WideCharToMultiByte(to, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string(text);
  std::string out(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(to, 0, utf16.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace

// The system's code page for files is the ANSI code page: Windows-1252 itself
// on a western station, where the text passes unchanged.
std::string ToSystemCodePage(std::string_view win1252) {
  if (::GetACP() == kAgentCodePage) return std::string(win1252);
  return Recode(win1252, kAgentCodePage, CP_ACP);
}

std::string FromSystemCodePage(std::string_view text) {
  if (::GetACP() == kAgentCodePage) return std::string(text);
  return Recode(text, CP_ACP, kAgentCodePage);
}

std::string CurrentDirectory() {
  std::vector<char> buf(MAX_PATH + 1);
  for (;;) {
    const DWORD n = ::GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
    if (n == 0) return std::string();
    if (n < buf.size()) return std::string(buf.data(), n);
    buf.resize(n + 1);  // n is the size needed then, its NUL included
  }
}

}  // namespace korvane::platform

#include <windows.h>

#include <string>
#include <vector>

#include "platform/SystemText.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {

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

#include <unistd.h>

#include <vector>

#include "base/Win1252.h"
#include "platform/SystemText.h"

namespace korvane::platform {

// The code page of a POSIX system here is UTF-8.
std::string ToSystemCodePage(std::string_view win1252) {
  return Win1252ToUtf8(win1252);
}

std::string FromSystemCodePage(std::string_view text) {
  return Utf8ToWin1252(text);
}

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  if (!::getcwd(buf.data(), buf.size())) return std::string();
  return Utf8ToWin1252(buf.data());
}

}  // namespace korvane::platform

/*
 * Gives the system's message for an error code and moves text between code pages through UTF-16.
 * Each conversion asks the system twice: first for the size of its output with no buffer, then to
 * fill a buffer of exactly that size, so no terminating NUL is counted or kept.
 */
#include "platform/win32/Win32Common.h"

namespace korvane::platform {

std::string SystemErrorText(DWORD error) {
  char* buffer = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length) : std::string();
  // FormatMessageA allocated the buffer itself, so it goes back with LocalFree whether or not text
  // was taken from it.
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  // A code the system has no text for, say 1234, gives "erreur 1234" rather than empty text.
  if (text.empty()) text = "erreur " + std::to_string(error);
  return text;
}

std::string Recode(std::string_view text, UINT from, UINT to) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int wide = ::MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
  if (wide <= 0) return std::string(text);
  std::wstring utf16(static_cast<size_t>(wide), L'\0');
  ::MultiByteToWideChar(from, 0, text.data(), size, utf16.data(), wide);
  const int bytes = ::WideCharToMultiByte(to, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
  // A target code page that cannot take the text also hands back the input unchanged, still in the
  // source code page.
  if (bytes <= 0) return std::string(text);
  std::string out(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(to, 0, utf16.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::wstring ToUtf16(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int wide = ::MultiByteToWideChar(kAgentCodePage, 0, text.data(), size, nullptr, 0);
  // Unlike Recode, text the agent's code page cannot read gives empty text here, not the input.
  if (wide <= 0) return std::wstring();
  std::wstring utf16(static_cast<size_t>(wide), L'\0');
  ::MultiByteToWideChar(kAgentCodePage, 0, text.data(), size, utf16.data(), wide);
  return utf16;
}

std::string FromUtf16(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int bytes =
      ::WideCharToMultiByte(kAgentCodePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(kAgentCodePage, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace korvane::platform

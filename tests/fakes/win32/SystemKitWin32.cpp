#include <windows.h>

#include <cstdlib>

#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"
#include "platform/win32/Win32Common.h"

namespace korvane::testkit {

int ProcessId() {
  return static_cast<int>(::GetCurrentProcessId());
}

std::string SystemMathLibrary() {
  return "msvcrt.dll";
}

void SetEnv(const char* name, const char* value) {
  // An empty value removes a variable here: "name=" alone says so.
  ::_putenv_s(name, value != nullptr ? value : "");
}

std::string NoFileSizeLimitReason() {
  return "Windows has no limit on the size of a process's files";
}

int InChildWithFileSizeLimit(uint64_t, const std::function<int()>&) {
  return -1;
}

std::string NoSymbolicLinkReason() {
  return "MinGW's std::filesystem makes no symbolic links on Windows";
}

// A console control event goes to every process attached to the console, the
// test runner included; and under Wine a process started without a terminal
// has no console to send one to.
std::string NoStopRequestReason() {
  return "a console control event would reach every process of the console";
}

std::string NoRegistryStandInReason() {
  return "Windows reads its own registry, not a stand-in export (see the RegistryWin32 tests)";
}

std::string NoBuildMachineToolsReason() {
  return "a Windows program cannot start the build machine's tools";
}

// Asked of the system by making the same failure happen in a scratch folder.
std::string NoSuchFolderReason() {
  const TempDir dir;
  const std::string path = dir.file("absent") + "\\x";
  const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  return platform::SystemErrorText(::GetLastError());
}

std::string FolderInTheWayReason() {
  const TempDir dir;
  WriteText(dir.file("file"), "x");
  ::CreateDirectoryA(dir.file("folder").c_str(), nullptr);
  ::MoveFileExA(dir.file("file").c_str(), dir.file("folder").c_str(), MOVEFILE_REPLACE_EXISTING);
  return platform::SystemErrorText(::GetLastError());
}

std::string ConnectionRefusedReason() {
  return platform::SystemErrorText(WSAECONNREFUSED);
}

std::string WriteHiddenFile(const std::string& dir, const std::string& name,
                            const std::string& bytes) {
  const std::string path = dir + "\\" + name;
  WriteText(path, bytes);
  ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
  return path;
}

// Events go to the Windows event log, which these tests do not read back
// (Wine's keeps none); the event log's own tests check what it receives.
struct EventCapture::Impl {};

EventCapture::EventCapture(const std::string&) : impl_(std::make_unique<Impl>()) {}

EventCapture::~EventCapture() = default;

std::string EventCapture::Unreadable() const {
  return "the Windows event log is not read back by these tests";
}

std::vector<std::string> EventCapture::Received() {
  return {};
}

}  // namespace korvane::testkit

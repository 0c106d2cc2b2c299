// An outside program started with CreateProcess, which runs no shell: the
// command line goes to the program as it is, and the program splits it.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Process.h"
#include "platform/ProcessSystem.h"
#include "platform/SystemText.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform::process_system {
namespace {

// A pipe end or a process (each null when not opened).
using UniqueKernelHandle = UniqueWinHandle<::CloseHandle, 0>;

}  // namespace

struct Child {
  UniqueKernelHandle process;
  UniqueKernelHandle output;  // the read end of its standard output
};

namespace {

// After TerminateProcess the process ends at once; this only bounds the wait
// for its end to be visible.
constexpr DWORD kTerminateWaitMs = 5000;

// The agent's environment block without the variables named in `hidden`
// (letter case ignored, as Windows names them); empty when nothing is hidden,
// and the child then inherits the agent's block as it is.
std::string EnvironmentWithout(const std::vector<std::string>& hidden) {
  std::string block;
  if (hidden.empty()) return block;
  char* strings = ::GetEnvironmentStringsA();
  if (strings == nullptr) return block;
  for (const char* e = strings; *e != '\0'; e += std::strlen(e) + 1) {
    const std::string_view entry(e);
    // Entries such as "=C:=C:\dir" begin with "=": their name goes on to the next one.
    const std::string_view name = entry.substr(0, entry.find('=', 1));
    const bool drop = std::any_of(hidden.begin(), hidden.end(), [&](const std::string& h) {
      return h.size() == name.size() &&
             std::equal(h.begin(), h.end(), name.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
             });
    });
    if (!drop) block.append(entry).push_back('\0');
  }
  ::FreeEnvironmentStringsA(strings);
  block.push_back('\0');
  if (block.size() == 1) block.push_back('\0');  // an empty block ends with two NULs
  return block;
}

// Starts `commandLine` (Windows-1252); `application`, when not empty, is the
// program file itself, which the system then never looks for elsewhere.
ChildPtr Start(const std::string& application, const std::string& commandLine,
               const std::vector<std::string>& hidden, Outcome& failure) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!::CreatePipe(&r, &w, &inheritable, 0)) {
    const DWORD err = ::GetLastError();
    failure = Outcome::Failure("Impossible de créer le tube : " + SystemErrorText(err),
                               static_cast<long>(err));
    return nullptr;
  }
  UniqueKernelHandle readEnd(r), writeEnd(w);
  // Only the write end goes to the child: with the read end it would keep
  // its own output open.
  ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  // Standard input reads nothing.
  UniqueKernelHandle nul(::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inheritable, OPEN_EXISTING, 0, nullptr));
  if (nul.get() == INVALID_HANDLE_VALUE) nul = UniqueKernelHandle();

  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = nul.get();
  si.hStdOutput = writeEnd.get();
  si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string line = ToSystemCodePage(commandLine);  // CreateProcessA may write into it
  const std::string app = ToSystemCodePage(application);
  std::string environment = EnvironmentWithout(hidden);
  const BOOL started =
      ::CreateProcessA(app.empty() ? nullptr : app.c_str(), line.data(), nullptr, nullptr, TRUE,
                       NORMAL_PRIORITY_CLASS | CREATE_NO_WINDOW,
                       environment.empty() ? nullptr : environment.data(), nullptr, &si, &pi);
  const DWORD startError = ::GetLastError();
  // Only the child may keep a write end open, so that the output ends with it.
  writeEnd.Close();
  nul.Close();
  if (!started) {
    failure = Outcome::Failure(
        "Impossible de lancer " + commandLine + " : " + SystemErrorText(startError),
        static_cast<long>(startError));
    return nullptr;
  }
  ::CloseHandle(pi.hThread);
  return ChildPtr(new Child{UniqueKernelHandle(pi.hProcess), std::move(readEnd)});
}

}  // namespace

void ChildRelease::operator()(Child* child) const {
  delete child;
}

ChildPtr StartCommandLine(const std::string& commandLine, const std::vector<std::string>& hidden,
                          Outcome& failure) {
  return Start(std::string(), commandLine, hidden, failure);
}

ChildPtr StartProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& hidden, Outcome& failure) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  const std::optional<std::string> line = QuoteCommandLine(all);
  if (program.empty() || !line) {
    failure = Outcome::Failure("Nom de programme impossible à lancer : " + program);
    return nullptr;
  }
  return Start(program, *line, hidden, failure);
}

bool HasEnded(Child& child) {
  return ::WaitForSingleObject(child.process.get(), 0) == WAIT_OBJECT_0;
}

Output ReadOutput(Child& child, char* bytes, size_t capacity, size_t& size) {
  // What the pipe holds now, without waiting for more.
  DWORD available = 0;
  if (!::PeekNamedPipe(child.output.get(), nullptr, 0, nullptr, &available, nullptr))
    return Output::Over;  // every write end is closed: the output is over
  if (available == 0) return Output::Nothing;
  DWORD n = 0;
  const DWORD want = std::min<DWORD>(available, static_cast<DWORD>(capacity));
  if (!::ReadFile(child.output.get(), bytes, want, &n, nullptr)) return Output::Over;
  if (n == 0) return Output::Nothing;
  size = n;
  return Output::Bytes;
}

void Wait(Child& child, int ms, bool ended, bool /*outputEnded*/) {
  // A pipe cannot be waited on: its output is looked at after each wait.
  if (!ended)
    ::WaitForSingleObject(child.process.get(), static_cast<DWORD>(ms));
  else
    ::Sleep(static_cast<DWORD>(ms));  // the program has ended; its output is still held open
}

void Kill(Child& child) {
  ::TerminateProcess(child.process.get(), 1);
  ::WaitForSingleObject(child.process.get(), kTerminateWaitMs);
}

int ExitCode(Child& child) {
  DWORD code = 0;
  if (!::GetExitCodeProcess(child.process.get(), &code)) return -1;
  return static_cast<int>(code);
}

// Console programs write in the OEM code page (850 or 437 on a western
// station); a lead byte of a two-byte character that ends a chunk waits for
// its second byte.
size_t WholeCharacters(std::string_view bytes) {
  const UINT oem = ::GetOEMCP();
  size_t whole = 0;
  while (whole < bytes.size()) {
    const size_t length = ::IsDBCSLeadByteEx(oem, static_cast<BYTE>(bytes[whole])) ? 2 : 1;
    if (whole + length > bytes.size()) break;
    whole += length;
  }
  return whole;
}

std::string OutputText(std::string_view bytes) {
  return Recode(bytes, ::GetOEMCP(), kAgentCodePage);
}

}  // namespace korvane::platform::process_system

// korvane.com, the console companion of the windowed korvane.exe, in the same
// folder. A command prompt runs a console program and waits for it, but starts
// a windowed one and goes on at once: its output would land after the next
// prompt and its exit status would be lost. Typed as "korvane", the command
// finds korvane.com first (.COM comes before .EXE in PATHEXT), and this
// program runs korvane.exe with the same arguments and the same standard
// streams, waits for it and exits with its status. korvane.exe joins this
// console, so Ctrl+C reaches it too and it stops its own way; the companion
// takes no notice of the console's stop events and only waits.
#include <windows.h>

#include <cwchar>

namespace {

// The longest path the system gives.
constexpr DWORD kPathCapacity = 32768;
wchar_t g_program[kPathCapacity + 4];

// korvane.exe beside this program, whatever this program was called; null
// when the name cannot be had.
const wchar_t* WindowedProgram() {
  const DWORD n = ::GetModuleFileNameW(nullptr, g_program, kPathCapacity);
  if (n == 0 || n >= kPathCapacity) return nullptr;
  wchar_t* dot = std::wcsrchr(g_program, L'.');
  const wchar_t* slash = std::wcsrchr(g_program, L'\\');
  if (dot == nullptr || (slash != nullptr && dot < slash)) dot = g_program + n;
  std::wcscpy(dot, L".exe");
  return g_program;
}

// The console's stop events are the windowed program's to handle: this one
// stays to report its status.
BOOL WINAPI TakeNoNotice(DWORD) {
  return TRUE;
}

void Say(const wchar_t* what, const wchar_t* path) {
  std::fwprintf(stderr, L"korvane : %ls %ls (erreur %lu)\n", what,
                path != nullptr ? path : L"korvane.exe",
                static_cast<unsigned long>(::GetLastError()));
}

}  // namespace

int main() {
  const wchar_t* program = WindowedProgram();
  // The command line as typed: the windowed program reads its arguments after
  // its own name, whatever that name was.
  wchar_t* command = ::GetCommandLineW();
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (program == nullptr || !::CreateProcessW(program, command, nullptr, nullptr, TRUE, 0, nullptr,
                                              nullptr, &start, &child)) {
    Say(L"impossible de lancer", program);
    return 2;
  }
  ::CloseHandle(child.hThread);
  ::SetConsoleCtrlHandler(TakeNoNotice, TRUE);
  DWORD status = 2;
  if (::WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(child.hProcess, &status))
    Say(L"statut inconnu de", program);
  ::CloseHandle(child.hProcess);
  return static_cast<int>(status);
}

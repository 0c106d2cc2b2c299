// An outside program started with CreateProcess, which runs no shell: the
// command line goes to the program as it is, and the program splits it.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/Deadline.h"
#include "platform/Process.h"
#include "platform/SystemText.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {
namespace {

// A pipe end, a process or a thread (each null when not opened).
using UniqueKernelHandle = UniqueWinHandle<::CloseHandle, 0>;

// After TerminateProcess the process ends at once; this only bounds the wait
// for its end to be visible.
constexpr DWORD kTerminateWaitMs = 5000;

// Starts `commandLine` (Windows-1252); `application`, when not empty, is the
// program file itself, which the system then never looks for elsewhere.
bool Run(const std::string& application, const std::string& commandLine,
         const TCaptureOptions& options, TCaptureOutcome& outcome) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!::CreatePipe(&r, &w, &inheritable, 0)) {
    outcome.Reason = "Impossible de créer le tube : " + SystemErrorText(::GetLastError());
    return false;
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
  const BOOL started =
      ::CreateProcessA(app.empty() ? nullptr : app.c_str(), line.data(), nullptr, nullptr, TRUE,
                       NORMAL_PRIORITY_CLASS | CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  const DWORD startError = ::GetLastError();
  // Only the child may keep a write end open, so that the output ends with it.
  writeEnd.Close();
  nul.Close();
  if (!started) {
    outcome.Reason = "Impossible de lancer " + commandLine + " : " + SystemErrorText(startError);
    return false;
  }
  UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
  thread.Close();

  const auto deadline = DeadlineIn(options.KillAfterMs);
  StepPace pace(kCapturePollMs);
  bool ended = false, outputEnded = false;
  std::vector<char> buf(kCaptureChunkBytes);
  for (;;) {
    // What the pipe holds now, without waiting for more.
    while (!outputEnded) {
      DWORD available = 0;
      if (!::PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr)) {
        outputEnded = true;  // every write end is closed: the output is over
        break;
      }
      if (available == 0) break;
      DWORD n = 0;
      const DWORD want = std::min<DWORD>(available, static_cast<DWORD>(buf.size()));
      if (!::ReadFile(readEnd.get(), buf.data(), want, &n, nullptr)) {
        outputEnded = true;
        break;
      }
      if (n > 0 && options.OnChunk) options.OnChunk(std::string_view(buf.data(), n));
      if (options.Enough && options.Enough()) {
        ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), kTerminateWaitMs);
        outcome.Killed = true;
        break;
      }
      // A program that writes without pause must not keep the bound and the
      // caller's steps from coming.
      if (pace.Due() || SteadyClock::now() >= deadline) break;
    }
    if (outcome.Killed) break;
    if (ended && outputEnded) break;
    const auto now = SteadyClock::now();
    if (now >= deadline) {
      if (!ended) {
        ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), kTerminateWaitMs);
        outcome.Killed = true;
      }
      // Else the program has ended but one it started still holds the output.
      break;
    }
    if (pace.Due()) {
      if (options.OnPoll) options.OnPoll();
      pace.Done();
      continue;
    }
    const DWORD wait =
        static_cast<DWORD>(std::min(MillisecondsLeft(pace.Next()), MillisecondsLeft(deadline)));
    if (!ended)
      ended = ::WaitForSingleObject(process.get(), wait) == WAIT_OBJECT_0;
    else
      ::Sleep(wait);  // the program has ended; its output is still held open
  }
  DWORD code = 0;
  if (!outcome.Killed && ::GetExitCodeProcess(process.get(), &code))
    outcome.ExitCode = static_cast<int>(code);
  return true;
}

}  // namespace

bool RunAndCapture(const std::string& commandLine, const TCaptureOptions& options,
                   TCaptureOutcome& outcome) {
  outcome = TCaptureOutcome();
  return Run(std::string(), commandLine, options, outcome);
}

bool RunAndCapture(const std::string& program, const std::vector<std::string>& args,
                   const TCaptureOptions& options, TCaptureOutcome& outcome) {
  outcome = TCaptureOutcome();
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  const std::optional<std::string> line = QuoteCommandLine(all);
  if (program.empty() || !line) {
    outcome.Reason = "Nom de programme impossible à lancer : " + program;
    return false;
  }
  return Run(program, *line, options, outcome);
}

// Console programs write in the OEM code page (850 or 437 on a western
// station); a lead byte of a two-byte character that ends a chunk waits for
// its second byte.
std::string TCapturedTextDecoder::Decode(std::string_view bytes) {
  const UINT oem = ::GetOEMCP();
  pending_.append(bytes);
  size_t whole = 0;
  while (whole < pending_.size()) {
    const size_t length = ::IsDBCSLeadByteEx(oem, static_cast<BYTE>(pending_[whole])) ? 2 : 1;
    if (whole + length > pending_.size()) break;
    whole += length;
  }
  std::string text = Recode(std::string_view(pending_).substr(0, whole), oem, kAgentCodePage);
  pending_.erase(0, whole);
  return text;
}

std::string TCapturedTextDecoder::Finish() {
  std::string text = pending_.empty() ? std::string() : std::string(pending_.size(), '?');
  pending_.clear();
  return text;
}

}  // namespace korvane::platform

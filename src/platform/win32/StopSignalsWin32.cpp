// Stop requests: from the console the program was started from (Ctrl+C,
// Ctrl+Break, the console window closed, the user logging off, the system
// shutting down) and, console or not, the end of the Windows session, which a
// windowed program learns from messages to its windows. Both arrive on a
// thread other than the program's; their handlers only set an event, which the
// program's thread waits on, so the request is seen at the next wait and never
// in the middle of work.
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/StopSignals.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {

namespace {

// The events of the holders alive, set together by the handler.
std::mutex g_lock;
std::vector<HANDLE>& Events() {
  static auto* events = new std::vector<HANDLE>;  // the handler may run at exit
  return *events;
}

// Sets the events of the holders alive; false when there is none any more.
bool RequestStop() {
  const std::lock_guard<std::mutex> hold(g_lock);
  for (HANDLE e : Events()) ::SetEvent(e);
  return !Events().empty();
}

BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  if (!RequestStop()) return FALSE;  // nobody holds the requests any more
  // Ctrl+C and Ctrl+Break are taken here. For the others the system ends the
  // process as soon as this handler returns: it waits instead, so that the
  // program ends its own way (within the time the system grants); the end of
  // the process ends this thread with it.
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) ::Sleep(INFINITE);
  return TRUE;
}

// The session's end is asked of every top-level window: first whether it may
// end (yes: the agent has nothing to save that its stop does not write), then
// that it ends. Once the last window has answered the second message the
// system may end the process at any moment, so the answer waits, as the
// console handler does, until the program has ended its own way: the tick in
// progress finished, the buffered log lines written.
LRESULT CALLBACK OnSessionMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_QUERYENDSESSION) return TRUE;
  if (message == WM_ENDSESSION) {
    if (wparam != FALSE && RequestStop()) ::Sleep(INFINITE);
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// A hidden top-level window (a message-only window is not told of the
// session's end) on a thread that does nothing but wait for its messages.
// `ready` is set once the window exists, or could not be made.
DWORD WINAPI WatchSession(void* ready) {
  WNDCLASSW type{};
  type.lpfnWndProc = OnSessionMessage;
  type.hInstance = ::GetModuleHandleW(nullptr);
  type.lpszClassName = L"KorvaneSessionWatch";
  const bool made = ::RegisterClassW(&type) != 0 &&
                    ::CreateWindowExW(0, type.lpszClassName, L"Korvane", WS_POPUP, 0, 0, 0, 0,
                                      nullptr, nullptr, type.hInstance, nullptr) != nullptr;
  ::SetEvent(static_cast<HANDLE>(ready));
  if (!made) return 1;
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  return 0;
}

// Once per process, with the first holder; the watch then lasts as long as
// the process, answering nothing once no holder is left. The first holder
// waits (briefly) for the window, so that a session ending right after the
// start is already seen.
void StartSessionWatch() {
  static const bool started = [] {
    // Never closed: after a wait that timed out, the thread still sets it.
    HANDLE ready = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (ready == nullptr) return false;
    HANDLE thread = ::CreateThread(nullptr, 64 * 1024, WatchSession, ready,
                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return false;
    ::CloseHandle(thread);
    constexpr DWORD kWindowWait = 5000;
    return ::WaitForSingleObject(ready, kWindowWait) == WAIT_OBJECT_0;
  }();
  static_cast<void>(started);
}

}  // namespace

struct StopSignals::Impl {
  UniqueEvent event;  // manual reset: set once, it stays set
  bool registered = false;
};

StopSignals::StopSignals() : impl_(std::make_unique<Impl>()) {
  impl_->event = UniqueEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!impl_->event) return;
  {
    const std::lock_guard<std::mutex> hold(g_lock);
    // The handler is added once, by the first holder; the last one removes it.
    if (Events().empty() && !::SetConsoleCtrlHandler(OnConsoleControl, TRUE)) return;
    Events().push_back(impl_->event.get());
    impl_->registered = true;
  }
  // Outside the lock: the first holder waits there for the window.
  StartSessionWatch();
}

StopSignals::~StopSignals() {
  if (!impl_->registered) return;
  // A request that came while this object lived was taken by the handler and
  // is never let through; after this point requests go to whatever handled
  // them before.
  const std::lock_guard<std::mutex> hold(g_lock);
  auto& events = Events();
  events.erase(std::remove(events.begin(), events.end(), impl_->event.get()), events.end());
  if (events.empty()) ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

// No handle an event loop could watch beside its own: the loop asks Requested().
int StopSignals::WakeDescriptor() const {
  return -1;
}

bool StopSignals::Wait(int milliseconds) {
  if (!impl_->event) return false;
  return ::WaitForSingleObject(impl_->event.get(),
                               milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds)) ==
         WAIT_OBJECT_0;
}

}  // namespace korvane::platform

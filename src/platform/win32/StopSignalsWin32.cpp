// Stop requests of a console program: Ctrl+C, Ctrl+Break, the console window
// closed, the user logging off, the system shutting down. The system calls the
// handler on a thread of its own; the handler only sets an event, which the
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
  {
    const std::lock_guard<std::mutex> hold(g_lock);
    if (Events().empty()) return FALSE;  // nobody holds the requests any more
    for (HANDLE e : Events()) ::SetEvent(e);
  }
  // Ctrl+C and Ctrl+Break are taken here. For the others the system ends the
  // process as soon as this handler returns: it waits instead, so that the
  // program ends its own way (within the time the system grants); the end of
  // the process ends this thread with it.
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

struct StopSignals::Impl {
  UniqueEvent event;  // manual reset: set once, it stays set
  bool registered = false;
};

StopSignals::StopSignals() : impl_(std::make_unique<Impl>()) {
  impl_->event = UniqueEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!impl_->event) return;
  const std::lock_guard<std::mutex> hold(g_lock);
  // The handler is added once, by the first holder; the last one removes it.
  if (Events().empty() && !::SetConsoleCtrlHandler(OnConsoleControl, TRUE)) return;
  Events().push_back(impl_->event.get());
  impl_->registered = true;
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

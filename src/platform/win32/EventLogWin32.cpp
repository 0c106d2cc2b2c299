// Events go to the Windows event log under the program's source name, with no
// message file installed: the viewer shows each event's one insertion string.
#include <windows.h>
// The interface's function of the same name, not the system's A/W macro.
#undef RegisterEventSource

#include "platform/EventLog.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {
namespace {

Outcome LastFailure() {
  const DWORD code = ::GetLastError();
  return Outcome::Failure(SystemErrorText(code), static_cast<long>(code));
}

WORD EventTypeOf(EventType type) {
  switch (type) {
    case EventType::Error:
      return EVENTLOG_ERROR_TYPE;
    case EventType::Warning:
      return EVENTLOG_WARNING_TYPE;
    case EventType::Information:
      break;
  }
  return EVENTLOG_INFORMATION_TYPE;
}

class WindowsEventSource : public IEventSource {
 public:
  explicit WindowsEventSource(HANDLE handle) : handle_(handle) {}
  ~WindowsEventSource() override { ::DeregisterEventSource(handle_); }
  WindowsEventSource(const WindowsEventSource&) = delete;
  WindowsEventSource& operator=(const WindowsEventSource&) = delete;

  Outcome Report(EventType type, const std::string& text) override {
    const char* strings[] = {text.c_str()};
    // Category 0, event identifier 0, no user, no raw data.
    if (!::ReportEventA(handle_, EventTypeOf(type), 0, 0, nullptr, 1, 0, strings, nullptr))
      return LastFailure();
    return Outcome();
  }

 private:
  HANDLE handle_;
};

}  // namespace

Outcome RegisterEventSource(const std::string& sourceName, std::unique_ptr<IEventSource>& source) {
  source.reset();
  HANDLE handle = ::RegisterEventSourceA(nullptr, sourceName.c_str());
  if (handle == nullptr) return LastFailure();
  source = std::make_unique<WindowsEventSource>(handle);
  return Outcome();
}

}  // namespace korvane::platform

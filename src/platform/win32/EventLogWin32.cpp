// Events go to the Windows event log under the program's source name, with no
// message file installed: the viewer shows each event's one insertion string.
#include <windows.h>
// The interface's function of the same name, not the system's A/W macro.
#undef RegisterEventSource

#include "platform/EventLog.h"

namespace korvane::platform {
namespace {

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

  void Report(EventType type, const std::string& text) override {
    const char* strings[] = {text.c_str()};
    // Category 0, event identifier 0, no user, no raw data; a failure is
    // ignored, as the interface says.
    ::ReportEventA(handle_, EventTypeOf(type), 0, 0, nullptr, 1, 0, strings, nullptr);
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<IEventSource> RegisterEventSource(const std::string& sourceName) {
  HANDLE handle = ::RegisterEventSourceA(nullptr, sourceName.c_str());
  if (handle == nullptr) return nullptr;
  return std::make_unique<WindowsEventSource>(handle);
}

}  // namespace korvane::platform

// The station as Windows tells it: the NetBIOS computer name, the remote
// desktop metric, and the terminal services functions, bound at run time
// because the agent also runs where wtsapi32.dll is missing.
#include <windows.h>
#include <wtsapi32.h>

#include <memory>

#include "platform/Station.h"

namespace korvane::platform {
namespace {

// The terminal services functions, looked up once; null when the library or
// one of them is missing.
struct TerminalServices {
  decltype(&::WTSQuerySessionInformationA) Query = nullptr;
  decltype(&::WTSFreeMemory) Free = nullptr;

  TerminalServices() {
    // Kept loaded for the life of the process, as the pointers point into it.
    HMODULE library = ::LoadLibraryA("wtsapi32.dll");
    if (library == nullptr) return;
    auto query = reinterpret_cast<decltype(Query)>(
        reinterpret_cast<void*>(::GetProcAddress(library, "WTSQuerySessionInformationA")));
    auto free = reinterpret_cast<decltype(Free)>(
        reinterpret_cast<void*>(::GetProcAddress(library, "WTSFreeMemory")));
    if (query == nullptr || free == nullptr) return;
    Query = query;
    Free = free;
  }
};

class WindowsStation : public IStation {
 public:
  std::string ComputerName() override {
    // Room for 19 characters, more than a NetBIOS name ever holds; a name that
    // does not fit gives empty text.
    char buf[20] = {};
    DWORD size = sizeof buf;
    if (!::GetComputerNameA(buf, &size)) return std::string();
    return std::string(buf, size);
  }

  bool IsRemoteSession() override { return ::GetSystemMetrics(SM_REMOTESESSION) != 0; }

  bool QuerySessionInformation(uint8_t infoClass, std::string& text) override {
    static const TerminalServices services;
    if (services.Query == nullptr) return false;
    LPSTR buffer = nullptr;
    DWORD bytes = 0;
    if (!services.Query(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION,
                        static_cast<WTS_INFO_CLASS>(infoClass), &buffer, &bytes))
      return false;
    // Released on every way out, also when taking the text fails.
    const std::unique_ptr<char, decltype(services.Free)> owned(buffer, services.Free);
    if (buffer == nullptr) return false;
    // The bytes as returned, terminating NUL included: the helpers above trim
    // the text and cut a client name at its first NUL.
    text.assign(buffer, bytes);
    return true;
  }
};

}  // namespace

IStation& SystemStation() {
  static WindowsStation station;
  return station;
}

}  // namespace korvane::platform

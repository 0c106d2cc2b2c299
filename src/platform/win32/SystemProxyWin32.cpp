// The current user's Internet settings, read through WinHTTP, the system's own
// reader of them: an automatic configuration script, else the proxy server
// set by hand and its exceptions, in that order, as the system's own clients
// take them. The automatic detection (WPAD) is not followed (see below).
//
// winhttp.dll is loaded from the system folder at the first call, never linked:
// an agent that never asks for a proxy never maps it. It stays loaded for the
// life of the process.
#include <windows.h>
#include <winhttp.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/Deadline.h"
#include "platform/DynamicLibrary.h"
#include "platform/OptionalLibrary.h"
#include "platform/SystemProxy.h"
#include "platform/win32/Win32Common.h"

namespace korvane::platform {
namespace {

struct WinHttpApi {
  decltype(&::WinHttpGetIEProxyConfigForCurrentUser) GetIEProxyConfigForCurrentUser = nullptr;
  decltype(&::WinHttpOpen) Open = nullptr;
  decltype(&::WinHttpSetTimeouts) SetTimeouts = nullptr;
  decltype(&::WinHttpGetProxyForUrl) GetProxyForUrl = nullptr;
  decltype(&::WinHttpCloseHandle) CloseHandle = nullptr;
};

void BindWinHttp(TBindTable& bind, WinHttpApi& a) {
  bind(a.GetIEProxyConfigForCurrentUser, "WinHttpGetIEProxyConfigForCurrentUser");
  bind(a.Open, "WinHttpOpen");
  bind(a.SetTimeouts, "WinHttpSetTimeouts");
  bind(a.GetProxyForUrl, "WinHttpGetProxyForUrl");
  bind(a.CloseHandle, "WinHttpCloseHandle");
}

TLibraryPlaces WinHttpPlaces() {
  return TLibraryPlaces{{"winhttp.dll"}, {SystemLibraryFolder()}};
}

// Never freed: a resolution that its caller stopped waiting for may still be
// running in a thread of its own when the process ends. Without WinHTTP there
// is no system proxy to follow: the reasons go no further than the null answer.
const WinHttpApi* WinHttp() {
  static auto* const library = new TOptionalLibrary<WinHttpApi>(WinHttpPlaces, BindWinHttp);
  return library->Load().Ok() ? &library->Functions() : nullptr;
}

// A text that WinHTTP allocated for its caller, freed with GlobalFree.
class GlobalText {
 public:
  explicit GlobalText(LPWSTR text) : text_(text) {}
  ~GlobalText() {
    if (text_ != nullptr) ::GlobalFree(text_);
  }
  GlobalText(const GlobalText&) = delete;
  GlobalText& operator=(const GlobalText&) = delete;

  bool Set() const { return text_ != nullptr && text_[0] != L'\0'; }
  LPCWSTR Wide() const { return text_; }
  std::string Text() const { return text_ != nullptr ? FromUtf16(text_) : std::string(); }

 private:
  LPWSTR text_;
};

// One run of the script, shared by the thread that runs
// it and the call that waits for it.
struct Resolution {
  bool done = false;
  bool found = false;  // the script answered
  std::string proxy;   // its answer: empty for a direct connection
};

// At most one resolution runs at a time: a call that finds one still running
// (a script whose server never finishes sending it) waits for it within its
// own bound before it starts another, so that such servers cannot pile up
// threads. Never freed, for the same reason as the library.
struct Resolver {
  std::mutex m;
  std::condition_variable cv;
  std::shared_ptr<Resolution> running;
};

Resolver& TheResolver() {
  static Resolver* const resolver = new Resolver;
  return *resolver;
}

// Runs in a thread of its own: the session's time-outs do not bound every
// wait of a resolution (the download of a script may last as long as its
// server keeps the connection open), so the caller keeps its bound by not
// waiting for the thread beyond it.
void Resolve(const WinHttpApi& api, const std::wstring& url, const std::wstring& script,
             int timeoutMs, Resolution& out) {
  HINTERNET session = api.Open(L"Korvane", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0);
  if (session == nullptr) return;
  api.SetTimeouts(session, timeoutMs, timeoutMs, timeoutMs, timeoutMs);
  WINHTTP_AUTOPROXY_OPTIONS options = {};
  options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
  options.lpszAutoConfigUrl = script.c_str();
  WINHTTP_PROXY_INFO info = {};
  BOOL ok = api.GetProxyForUrl(session, url.c_str(), &options, &info);
  // The user's logon goes to a script server only once it has asked for one.
  if (!ok && ::GetLastError() == ERROR_WINHTTP_LOGIN_FAILURE) {
    options.fAutoLogonIfChallenged = TRUE;
    ok = api.GetProxyForUrl(session, url.c_str(), &options, &info);
  }
  const GlobalText proxy(info.lpszProxy), bypass(info.lpszProxyBypass);
  if (ok) {
    out.found = true;
    if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY)
      out.proxy = HttpProxyFromList(proxy.Text());
  }
  api.CloseHandle(session);
}

// True, with `proxy` set, when the script answered by the deadline.
bool FromScript(const WinHttpApi& api, const std::string& url, const GlobalText& script,
                SteadyClock::time_point deadline, std::string& proxy) {
  Resolver& r = TheResolver();
  std::unique_lock<std::mutex> lock(r.m);
  if (!r.cv.wait_until(lock, deadline, [&] { return !r.running || r.running->done; })) return false;
  const int left = MillisecondsLeft(deadline);
  if (left <= 0) return false;
  auto job = std::make_shared<Resolution>();
  try {
    std::thread([api = &api, job, wideUrl = ToUtf16(url), wideScript = std::wstring(script.Wide()),
                 left] {
      Resolution answer;
      try {
        Resolve(*api, wideUrl, wideScript, left, answer);
      } catch (...) {  // memory exhausted: no answer
      }
      Resolver& resolver = TheResolver();
      std::lock_guard<std::mutex> guard(resolver.m);
      job->found = answer.found;
      job->proxy = std::move(answer.proxy);
      job->done = true;
      resolver.cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {  // no thread to be had: as if no script answered
    return false;
  }
  r.running = job;
  if (!r.cv.wait_until(lock, deadline, [&] { return job->done; })) return false;
  proxy = job->proxy;
  return job->found;
}

struct SettingsReader {
  decltype(&::WinHttpGetIEProxyConfigForCurrentUser) Read = nullptr;
};

void BindSettingsReader(TBindTable& bind, SettingsReader& r) {
  bind(r.Read, "WinHttpGetIEProxyConfigForCurrentUser");
}

// The settings as WinHTTP reads them, through a loading of the library for
// this call alone: without a script nothing of WinHTTP (nor the script engine
// it brings) stays in the process once the call is over.
bool ReadSettings(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& config) {
  std::string opened;
  DynamicLibrary library;
  SettingsReader reader;
  return LoadLibraryApi(WinHttpPlaces(), library, opened, reader, BindSettingsReader).Ok() &&
         reader.Read(&config);
}

}  // namespace

std::string SystemProxyFor(const std::string& url, int timeoutMs) {
  try {
    const SteadyClock::time_point deadline = DeadlineIn(timeoutMs);
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
    if (!ReadSettings(config)) return std::string();
    const GlobalText script(config.lpszAutoConfigUrl), list(config.lpszProxy),
        bypass(config.lpszProxyBypass);
    // The automatic detection (WPAD) is not followed: on by default, it would
    // take a proxy from whoever answers the station's name look-ups or DHCP.
    // A script set by the administrator is, through the loading kept for the
    // life of the process (see WinHttp()).
    std::string proxy;
    const WinHttpApi* api = script.Set() ? WinHttp() : nullptr;
    if (api != nullptr && FromScript(*api, url, script, deadline, proxy)) return proxy;
    return list.Set() ? ManualProxyFor(list.Text(), bypass.Text(), url) : std::string();
  } catch (...) {  // memory exhausted: a direct connection
    return std::string();
  }
}

}  // namespace korvane::platform

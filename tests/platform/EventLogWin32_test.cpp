// The Windows event log: events reported through the interface are found in the
// Application log with their type and text, where the system keeps a log that
// can be read back.
#include <windows.h>
#undef RegisterEventSource

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventLog.h"

namespace korvane::platform {
namespace {

constexpr const char* kSource = "KorvaneTest";

struct Record {
  std::string Source;
  WORD Type;
  std::string Text;
};

// The newest records of the Application log, newest first; nothing when the
// system keeps no log that can be read.
std::vector<Record> NewestRecords(size_t count) {
  std::vector<Record> out;
  HANDLE log = ::OpenEventLogA(nullptr, "Application");
  if (log == nullptr) return out;
  std::vector<char> buf(64 * 1024);
  while (out.size() < count) {
    DWORD read = 0, needed = 0;
    if (!::ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buf.data(),
                         static_cast<DWORD>(buf.size()), &read, &needed))
      break;
    for (DWORD at = 0; at < read && out.size() < count;) {
      const auto* r = reinterpret_cast<const EVENTLOGRECORD*>(buf.data() + at);
      const char* source = reinterpret_cast<const char*>(r + 1);
      const char* text = reinterpret_cast<const char*>(r) + r->StringOffset;
      out.push_back({source, r->EventType, r->NumStrings > 0 ? text : ""});
      at += r->Length;
    }
  }
  ::CloseEventLog(log);
  return out;
}

TEST(EventLogWin32, EventsOfEachTypeReachTheApplicationLog) {
  // Texts of this run only, so that events of an earlier run do not count.
  const std::string run =
      std::to_string(::GetCurrentProcessId()) + "." + std::to_string(::GetTickCount64());
  const std::map<std::string, std::pair<EventType, WORD>> events = {
      {"erreur " + run, {EventType::Error, EVENTLOG_ERROR_TYPE}},
      {"avertissement " + run, {EventType::Warning, EVENTLOG_WARNING_TYPE}},
      {"\xE9v\xE9nement " + run, {EventType::Information, EVENTLOG_INFORMATION_TYPE}},
  };
  {
    std::unique_ptr<IEventSource> source;
    const Outcome registered = RegisterEventSource(kSource, source);
    ASSERT_TRUE(registered.Ok()) << registered.Reason();
    ASSERT_NE(source, nullptr);
    for (const auto& [text, type] : events) {
      const Outcome reported = source->Report(type.first, text);
      EXPECT_TRUE(reported.Ok()) << text << ": " << reported.Reason();
    }
  }  // the source is deregistered here

  const std::vector<Record> records = NewestRecords(200);
  if (records.empty()) GTEST_SKIP() << "this system keeps no event log to read back (Wine)";
  std::map<std::string, WORD> found;
  for (const Record& r : records)
    if (r.Source == kSource && events.count(r.Text)) found[r.Text] = r.Type;
  ASSERT_EQ(found.size(), events.size());
  for (const auto& [text, type] : events) EXPECT_EQ(found[text], type.second) << text;
}

}  // namespace
}  // namespace korvane::platform

// The POSIX event log: syslog datagrams, and the answer the caller gets when
// the system does not take one.
#include "platform/posix/EventLogPosix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "fakes/TestKit.h"
#include "fakes/posix/SyslogSink.h"
#include "platform/EventLog.h"

namespace korvane::platform {
namespace {

TEST(EventLogPosix, AnEventTakenIsASuccess) {
  testkit::TempDir dir;
  testkit::SyslogSink sink(dir.file("log.sock"));
  ASSERT_TRUE(sink.Bound());
  std::unique_ptr<IEventSource> source;
  const Outcome registered = RegisterEventSource("Korvane", source);
  ASSERT_TRUE(registered.Ok()) << registered.Reason();
  ASSERT_NE(source, nullptr);
  const Outcome reported = source->Report(EventType::Warning, "avertissement");
  EXPECT_TRUE(reported.Ok()) << reported.Reason();
  EXPECT_EQ(sink.Received().size(), 1u);
}

// Where nobody listens, or the socket's path cannot be one, the event is not
// taken and the answer says so, with the system's code when it refused.
TEST(EventLogPosix, AnEventNotTakenIsAFailureWithItsReason) {
  testkit::TempDir dir;
  struct Case {
    std::string Target;
    long Code;  // the system's code; 0 when the layer refused
  } const cases[] = {
      {dir.file("nobody.sock"), ENOENT},
      {dir.file(std::string(120, 'x')), 0},
  };
  for (const Case& c : cases) {
    SetEventLogTarget(c.Target);
    std::unique_ptr<IEventSource> source;
    ASSERT_TRUE(RegisterEventSource("Korvane", source).Ok());
    const Outcome reported = source->Report(EventType::Error, "perdu");
    EXPECT_FALSE(reported.Ok()) << c.Target;
    EXPECT_NE(reported.Reason(), "") << c.Target;
    EXPECT_EQ(reported.SystemCode(), c.Code) << c.Target << ": " << reported.Reason();
  }
  SetEventLogTarget("");
}

}  // namespace
}  // namespace korvane::platform

// Shared ground of the logging tests: a scratch directory standing for the
// executable's directory, a clock at 5 March 2024 14:07:09.123 and station PC042.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "base/Exceptions.h"
#include "base/StringList.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeStation.h"
#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"
#include "platform/Clock.h"
#include "support/Application.h"

namespace korvane {

inline TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime({y, mo, d, h, mi, s, ms});
}

// UTF-8 bytes as a std::string (a u8"" literal is char8_t in C++20).
inline std::string U8(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

inline TStringList Params(std::initializer_list<std::string> items) {
  TStringList list;
  for (const auto& item : items) list.Add(item);
  return list;
}

class LogTest : public ::testing::Test {
 protected:
  LogTest() { SetApplicationExeName(dir_.file("Korvane")); }
  ~LogTest() override { SetApplicationExeName(""); }

  std::string Path(const std::string& name) const { return dir_.file(name); }
  std::string Read(const std::string& name) const { return testkit::ReadText(Path(name)); }

  // A failed write (a file size limit here, a full disk alike) is tried once
  // more by appending again, whatever DoAppend says: for each DoAppend and
  // each room left in the log `name` (none, or too little for a 200-byte line
  // but enough for it alone, which an emptied file would take), `start` makes
  // the logger with that DoAppend line and has it write `held`; the line then
  // raises EInOutError with `failedCleanly` true, and the log stays in place
  // with what it held, whole: no part of the line, which the next line would
  // run on from.
  template <class Logger>
  void ExpectRetriedWritesKeepTheLog(
      const std::string& name, const std::string& held,
      const std::function<std::unique_ptr<Logger>(const std::string& append)>& start,
      const std::function<bool(const Logger&)>& failedCleanly) {
    const struct {
      const char* append;
      size_t room;
    } cases[] = {{"DoAppend=False", 0},
                 {"DoAppend=False", 195},
                 {"DoAppend=True", 0},
                 {"DoAppend=True", 195}};
    for (const auto& c : cases) {
      const std::string which = std::string(c.append) + " +" + std::to_string(c.room);
      std::filesystem::remove(Path(name));
      const std::unique_ptr<Logger> logger = start(c.append);
      ASSERT_EQ(Read(name), held) << which;
      const int status = testkit::InChildWithFileSizeLimit(held.size() + c.room, [&] {
        try {
          logger->Log(std::string(200, 'x'), 1, 0);
        } catch (const EInOutError&) {
          return failedCleanly(*logger) ? 0 : 2;
        } catch (...) {
          return 3;
        }
        return 1;
      });
      EXPECT_EQ(status, 0) << which;
      EXPECT_TRUE(testkit::Exists(Path(name))) << which;
      EXPECT_EQ(Read(name), held) << which;
    }
  }

  testkit::TempDir dir_;
  testkit::FakeStation station_{"PC042"};
  platform::FakeClock clock_{At(2024, 3, 5, 14, 7, 9, 123)};
  platform::ScopedClock useClock_{clock_};
};

}  // namespace korvane

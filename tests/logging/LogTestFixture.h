// Shared ground of the logging tests: a scratch directory standing for the
// executable's directory, a clock at 5 March 2024 14:07:09.123 and station PC042.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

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

  testkit::TempDir dir_;
  testkit::FakeStation station_{"PC042"};
  platform::FakeClock clock_{At(2024, 3, 5, 14, 7, 9, 123)};
  platform::ScopedClock useClock_{clock_};
};

}  // namespace korvane

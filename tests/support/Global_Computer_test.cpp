/*
 * Tests how the station name is chosen. A console session gives the computer name, and a remote
 * session gives the client name, with or without a "TS_" prefix. A command-line argument can
 * switch the prefix off, and every name is cut at 19 characters. The fixture empties the command
 * line before each test and puts the saved one back after it, so one test's arguments do not leak
 * into the next. The fake station supplies the computer name and the session strings.
 */
#include "support/Global_Computer.h"

#include <gtest/gtest.h>

#include "fakes/FakeStation.h"
#include "support/Global_Utils.h"

namespace korvane {
namespace {

using testkit::FakeStation;

class StationNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CommandLine();
    SetCommandLine({});
  }
  void TearDown() override { SetCommandLine(saved_); }
  FakeStation station_{"SRV01"};
  std::vector<std::string> saved_;
};

TEST_F(StationNameTest, ConsoleSessionGivesTheComputerNameWhateverTheSwitches) {
  station_.Session[platform::kSessionClientName] = "LAPTOP12";  // not remote: unused
  for (bool use : {false, true})
    for (bool prefix : {false, true}) EXPECT_EQ(StationName(use, prefix), "SRV01");
}

TEST_F(StationNameTest, RemoteSessionGivesThePrefixedClientName) {
  station_.RemoteFrom("LAPTOP12");
  EXPECT_EQ(StationName(true, true), "TS_LAPTOP12");
  EXPECT_EQ(StationName(true, false), "LAPTOP12");
  EXPECT_EQ(StationName(false, true), "SRV01");
}

TEST_F(StationNameTest, NoPrefixArgumentTurnsTheRuleOffWithOrWithoutValue) {
  station_.RemoteFrom("LAPTOP12");
  for (const char* arg : {"NEPASUTILISERPREFIXTS_", "nepasutiliserprefixts_=1"}) {
    SetCommandLine({"host=bb", arg});
    EXPECT_EQ(StationName(true, true), "SRV01") << arg;
  }
}

TEST_F(StationNameTest, NamesAreCutAt19Characters) {
  station_.RemoteFrom("ABCDEFGHIJKLMNOPQR");  // 18 characters
  // "TS_" plus 18 characters makes 21, so the cut to 19 drops the last two letters.
  EXPECT_EQ(StationName(true, true), "TS_ABCDEFGHIJKLMNOP");
  station_.Remote = false;
  station_.Computer = "a-very-long-host-name-indeed";
  EXPECT_EQ(StationName(true, true), "a-very-long-host-na");
}

TEST_F(StationNameTest, FailedQueryGivesThePrefixAloneOrNothing) {
  station_.Remote = true;  // no client name known
  EXPECT_EQ(TerminalClientName(), "");
  // With no client name, asking for the prefix still yields the prefix by itself.
  EXPECT_EQ(StationName(true, true), "TS_");
  EXPECT_EQ(StationName(true, false), "");
}

TEST_F(StationNameTest, SessionStringsAreTrimmedCutAtNulAndTextClassesOnly) {
  station_.RemoteFrom(std::string("  LAPTOP12\0junk", 15));
  station_.Session[1] = "not a text class";
  station_.Session[5] = " alice ";
  EXPECT_EQ(TerminalClientName(), "LAPTOP12");
  EXPECT_EQ(QuerySessionString(5), "alice");
  EXPECT_EQ(QuerySessionString(1), "");
  station_.Remote = false;
  EXPECT_EQ(QuerySessionString(5), "");
}

}  // namespace
}  // namespace korvane

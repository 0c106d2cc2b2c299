// The station's side of a synchronisation test, against the fake service
// (ConfigSync_test.cpp) or the reference one (DeliveryServicePosix_test.cpp):
// its run state at the first tick of a ten-minute slot, one result kept, and
// its copy of the check configuration, POSTE1.xml, in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/DateTime.h"
#include "config/RunState.h"
#include "fakes/TestKit.h"
#include "platform/FileSystem.h"

namespace korvane::testkit {

class SyncStation {
 protected:
  SyncStation() {
    state.ConfigFileName = dir.file("POSTE1.xml");
    state.PreviousRunTime = EncodeDateTime({2024, 3, 5, 10, 9, 0, 0});
    state.RunTime = EncodeDateTime({2024, 3, 5, 10, 10, 0, 0});
    state.LastResults.SetValue("Test1", "&green OK");
  }

  // The station's copy, written with `bytes` and dated `date`.
  void Local(const std::string& bytes, TDateTime date) {
    WriteText(state.ConfigFileName, bytes);
    ASSERT_TRUE(platform::SetFileDate(state.ConfigFileName, date));
  }

  TempDir dir;
  TRunState state;
};

}  // namespace korvane::testkit

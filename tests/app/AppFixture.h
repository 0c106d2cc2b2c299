// A station in a scratch directory: the executable's directory (bin/), the
// external directory of status files (bb/), a data directory for file checks
// (data/), a fake clock, and a recorder on the application logger.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/Korvane01.h"
#include "base/DateTime.h"
#include "base/Win1252.h"
#include "fakes/FakeClock.h"
#include "fakes/TestKit.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "support/Application.h"
#include "support/FileInfo.h"

namespace korvane::testkit {

inline TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return EncodeDateTime({y, mo, d, h, mi, s, 0});
}

class AppFixture : public ::testing::Test {
 protected:
  AppFixture() : scoped_(clock) {
    EXPECT_TRUE(platform::CreateDirectories(bin()));
    EXPECT_TRUE(platform::CreateDirectories(bb()));
    EXPECT_TRUE(platform::CreateDirectories(data()));
    // The executable lies in bin/: a link to the test program (a copy where
    // the system makes no link), which carries the version record, like the
    // agent itself. Start-up (FormCreate) reads it; these tests mostly run
    // without start-up.
    LinkFile(platform::ExecutablePath(), exe());
    SetApplicationExeName(exe());
    form = std::make_unique<TFormKorvane>();
    form->SetVersionText(GetFileVersionString(exe()));
    form->EditBB_Host.Text = "POSTE1";
    form->EditBB_ExternalPath.Text = bb();
  }

  ~AppFixture() override { SetApplicationExeName(""); }

  std::string bin() const { return dir.file("bin"); }
  // The executable: the test program's name in bin/.
  std::string exe() const { return bin() + Sep() + ExtractFileName(platform::ExecutablePath()); }
  std::string bb() const { return dir.file("bb"); }
  std::string data() const { return dir.file("data"); }

  // Writes the configuration file and points the report run at it.
  void UseConfig(const std::string& xml, const std::string& name = "POSTE1.xml") {
    form->ConfigFileName = bin() + Sep() + name;
    WriteText(form->ConfigFileName, xml);
  }
  std::string Status(const std::string& name) const { return ReadText(bb() + Sep() + name); }
  bool Published(const std::string& name) const { return Exists(bb() + Sep() + name); }

  // One report run at the given time, the previous tick at `previous`.
  void RunAt(TDateTime now, TDateTime previous) {
    clock.Set(now);
    form->RunTime = now;
    form->PreviousRunTime = previous;
    form->bGoClick();
  }

  // The application line every status file ends its results with.
  std::string AppLine() const {
    return "Application: " + exe() + " " + form->VersionText() + "\r\n";
  }

  TempDir dir;
  platform::FakeClock clock{At(2024, 3, 5, 10, 0, 30)};  // a Tuesday
  ScopedRecorder log;
  std::unique_ptr<TFormKorvane> form;

 private:
  platform::ScopedClock scoped_;
};

}  // namespace korvane::testkit

#include "app/RunLoop.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>

#include "StartupFixture.h"
#include "fakes/SystemKit.h"
#include "platform/StopSignals.h"

namespace korvane::testkit {
namespace {

class RunLoop : public StartupFixture {
 protected:
  RunLoop() {
    Settings("[Config]\nhost=POSTE1\ndir=" + bb() + "\n");
    WriteText(bin() + Sep() + "POSTE1.xml", "<r><OutputFile name=\"poste\"/></r>");
    // A real shared file: the placeholder the tick would create fails its run.
    WriteText(bin() + Sep() + "all_clients.xml", "<r/>");
    clock.Set(At(2024, 3, 5, 9, 30, 0));
  }

  // Idles by moving the fake clock; asks to stop after `ticks` waits.
  TIdleWait StopAfter(int ticks) {
    return [this, ticks](int ms) {
      waits.push_back(ms);
      tickTimes.push_back(form->RunTime);
      clock.AdvanceSeconds(ms / 1000.0);
      return static_cast<int>(waits.size()) > ticks;
    };
  }
  size_t Count(const std::string& line) const {
    size_t n = 0;
    for (const auto& l : log->Lines) n += l == line;
    return n;
  }

  std::vector<int> waits;
  std::vector<TDateTime> tickTimes;
};

TEST_F(RunLoop, TicksAMinuteAfterEachTickUntilAStopRequest) {
  EXPECT_EQ(RunHeadless(*form, shell, TRunMode::Continuous, StopAfter(3)), 0);
  // The first tick at start-up, then three after their waits; the fourth wait stops.
  EXPECT_EQ(waits, (std::vector<int>{60000, 60000, 60000, 60000}));
  ASSERT_EQ(tickTimes.size(), 4u);
  for (size_t i = 0; i < tickTimes.size(); ++i)
    EXPECT_EQ(DateTimeToStr(tickTimes[i]), DateTimeToStr(At(2024, 3, 5, 9, 30 + int(i), 0)));
  EXPECT_EQ(Count("Fermeture Korvane"), 1u);
  EXPECT_EQ(log->Lines.back(), "Fermeture Korvane");
  EXPECT_EQ(form->LastResults.Count(), 0u);  // FormDestroy ran
}

TEST_F(RunLoop, OnceRunsExactlyOneTick) {
  EXPECT_EQ(RunHeadless(*form, shell, TRunMode::Once, StopAfter(100)), 0);
  EXPECT_TRUE(waits.empty());
  EXPECT_TRUE(Published("poste"));
  EXPECT_EQ(Count("Fermeture Korvane"), 1u);
}

TEST_F(RunLoop, TerminationRequestsEndTheProgramWithoutClosing) {
  const struct {
    const char* name;
    TRunMode mode;
    bool removeStationFile;  // the tick terminates
    bool noSettings;         // start-up terminates (no Big Brother)
  } cases[] = {{"tick, once", TRunMode::Once, true, false},
               {"tick, continuous", TRunMode::Continuous, true, false},
               {"start-up", TRunMode::Continuous, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form = std::make_unique<TFormKorvane>();
    // An earlier case may have removed the file already: only its absence matters.
    if (c.removeStationFile) static_cast<void>(platform::DeleteFile(bin() + Sep() + "POSTE1.xml"));
    if (c.noSettings) static_cast<void>(platform::DeleteFile(SettingsFileName()));
    log->Lines.clear();
    waits.clear();
    EXPECT_EQ(RunHeadless(*form, shell, c.mode, StopAfter(100)), 1);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(Count("Fermeture Korvane"), 0u);
  }
}

// A single tick tells by its status whether a report run logged an error, so
// that a cron job or an installation check sees it.
TEST_F(RunLoop, OnceTellsATickWithErrorsFromACleanOne) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    int status;
    int errors;
  } cases[] = {
      {"clean", [] {}, 0, 0},
      {"placeholder shared file",
       [&] { ASSERT_TRUE(platform::DeleteFile(bin() + Sep() + "all_clients.xml")); }, 3, 1},
      {"malformed station file", [&] { WriteText(bin() + Sep() + "POSTE1.xml", "<r><OutputFile"); },
       3, 1},
      {"status file name is a directory",
       [&] { ASSERT_TRUE(platform::CreateDirectories(bb() + Sep() + "poste")); }, 3, 1},
      {"refused name",
       [&] { WriteText(bin() + Sep() + "POSTE1.xml", "<r><OutputFile name=\"poste.tmp\"/></r>"); },
       3, 1},
      {"missing external directory",
       [&] { Settings("[Config]\nhost=POSTE1\ndir=" + dir.file("absent") + "\n"); }, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings("[Config]\nhost=POSTE1\ndir=" + bb() + "\n");
    WriteText(bin() + Sep() + "POSTE1.xml", "<r><OutputFile name=\"poste\"/></r>");
    WriteText(bin() + Sep() + "all_clients.xml", "<r/>");
    std::filesystem::remove_all(bb() + Sep() +
                                "poste");  // the file or directory of the previous case
    form = std::make_unique<TFormKorvane>();
    c.prepare();
    log->Lines.clear();
    EXPECT_EQ(RunHeadless(*form, shell, TRunMode::Once, StopAfter(100)), c.status);
    EXPECT_EQ(form->ReportRunErrors, c.errors);
    EXPECT_EQ(Count("Fermeture Korvane"), 1u);  // a run with errors still ends normally
  }
}

TEST_F(RunLoop, StartupErrorEndsTheHeadlessProgram) {
  // A setting holding a NUL byte is a start-up error on every platform.
  Settings("[Config]\nhost=POSTE1\ndir=" + bb() + "\nwebproxy=p" + std::string(1, '\0') + "x\n");
  EXPECT_EQ(RunHeadless(*form, shell, TRunMode::Continuous, StopAfter(100)), 2);
  EXPECT_TRUE(waits.empty());
}

TEST(StopSignals, ARequestDuringWorkIsHeldUntilTheWait) {
  if (const std::string why = NoStopRequestReason(); !why.empty()) GTEST_SKIP() << why;
  platform::StopSignals stop;
  EXPECT_FALSE(stop.Wait(0));
  // The signal arrives while the program is busy: it neither ends the process
  // nor cuts the work short; the next wait reports it at once.
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_TRUE(stop.Wait(60000));
  EXPECT_TRUE(stop.Requested());
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_TRUE(stop.Requested());
  platform::StopSignals again;  // a fresh holder sees the SIGINT still pending
  EXPECT_TRUE(again.Requested());
}

}  // namespace
}  // namespace korvane::testkit

#include "logging/uApplicationLogger.h"

#include <cstdlib>
#include <filesystem>

#include "LogTestFixture.h"
#include "logging/uFileLogger.h"
#include "platform/SystemText.h"

namespace korvane {
namespace {

using testkit::RecordingLogger;

const char* const kGoodConfig =
    "<Config Version='1.2'><AllStations><AllApplications>"
    "<L class='TFileLogger' NiveauMax='255' LogSpecifique='0' InsertTime='False' "
    "InsertNiveauLog='False'><FileName>k.log</FileName><DoAppend>True</DoAppend></L>"
    "</AllApplications></AllStations></Config>";
const char* const kBadConfig =
    "<Config Version='1.2'><AllStations><AllApplications>"
    "<L class='TFooLogger' NiveauMax='1' LogSpecifique='0'/>"
    "</AllApplications></AllStations></Config>";

class AppLoggerTest : public LogTest {
 protected:
  testkit::EventCapture events_{dir_.path()};
};

TEST_F(AppLoggerTest, AddLoggerRefusesNullAndDuplicates) {
  TApplicationLogger app;
  auto owned = std::make_unique<RecordingLogger>();
  RecordingLogger* rec = owned.get();
  app.AddLogger(std::move(owned));
  app.AddLogger(nullptr);
  app.AddLogger(std::unique_ptr<TLogger>(rec));  // the same logger again
  ASSERT_EQ(app.LoggerCount(), 1u);
  EXPECT_EQ(app.GetLogger(0), rec);
  EXPECT_EQ(app.GetLogger(1), nullptr);
  app.Log("once", 1, 0);
  EXPECT_EQ(rec->Lines, std::vector<std::string>{"once"});
}

TEST_F(AppLoggerTest, AFailingLoggerNeverReachesTheCallerNorSilencesTheOthers) {
  TApplicationLogger app;
  // No FileName: every line raises "Le fichier n'a pas été assigné au FileLogger".
  app.AddLogger(std::make_unique<TFileLogger>(255, 0, TStringList(), false, "", false));
  auto rec = std::make_unique<RecordingLogger>();
  RecordingLogger* after = rec.get();
  app.AddLogger(std::move(rec));
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(app.Log("one", 1, 0));
  EXPECT_NO_THROW(app.Log("two", 1, 0));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, platform::ToSystemCodePage(
                     "korvane: logger: Le fichier n'a pas été assigné au FileLogger\n"));
  EXPECT_EQ(after->Lines, (std::vector<std::string>{"one", "two"}));
}

TEST_F(AppLoggerTest, AnUnwritableLogNeverThrowsIntoTheCaller) {
  std::filesystem::create_directory(Path("Log"));
  TApplicationLogger app;
  app.AddLogger(
      std::make_unique<TFileLogger>(255, 0, Params({"FileName=Log/k.log"}), false, "", false));
  std::filesystem::remove_all(Path("Log"));
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(app.Log("lost", 1, 0));
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
}

// The agent without a window and without loggers still tells its errors: on
// standard error, levels 5 and below only, and only while no logger exists.
TEST_F(AppLoggerTest, WithoutLoggersErrorsGoToStandardErrorWhenAskedTo) {
  TApplicationLogger app;
  auto said = [&app] {
    ::testing::internal::CaptureStderr();
    app.Log("Erreur sur bGo.Click:échec", 5, 0);
    app.Log("Pas de BigBrother d'installé", 1, 0);
    app.Log("Déconnexion POP a échouée", 50, 0);
    app.Log("Ouverture Korvane", 100, 0);
    return ::testing::internal::GetCapturedStderr();
  };
  EXPECT_EQ(said(), "");
  app.SetStandardErrorFallback(true);
  EXPECT_EQ(said(), platform::ToSystemCodePage(
                        "Erreur sur bGo.Click:échec\nPas de BigBrother d'installé\n"));
  auto rec = std::make_unique<RecordingLogger>();
  RecordingLogger* recorder = rec.get();
  app.AddLogger(std::move(rec));
  EXPECT_EQ(said(), "");
  EXPECT_EQ(recorder->Lines.size(), 4u);
  app.ClearLoggers();
  app.SetStandardErrorFallback(false);
  EXPECT_EQ(said(), "");
}

TEST_F(AppLoggerTest, AFailedLoadIsReportedOnceAndRetriedAtTheNextTick) {
  testkit::WriteText(Path("AppLogger.xml"), kBadConfig);
  TApplicationLogger app;
  auto rec = std::make_unique<RecordingLogger>();
  RecordingLogger* recorder = rec.get();
  app.AddLogger(std::move(rec));

  ::testing::internal::CaptureStderr();
  app.LoadAtStart();
  app.RetryFailedLoad();  // the same fault again: not reported again
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string message =
      "TApplicationLogger : TApplicationLogger : Configuration inattendue (TFooLogger)";
  EXPECT_EQ(err, message + "\n");
  // An error event, read back where the system's event log can be read: a
  // syslog record of severity error from this process.
  if (events_.Unreadable().empty()) {
    const auto events = events_.Received();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].substr(0, 4), "<11>");
    EXPECT_NE(events[0].find("Korvane[" + std::to_string(testkit::ProcessId()) + "]: " + message),
              std::string::npos);
  }
  EXPECT_TRUE(app.LoadFailed());

  EXPECT_NO_THROW(app.Log("still recorded", 1, 0));
  EXPECT_EQ(recorder->Lines, std::vector<std::string>{"still recorded"});

  testkit::WriteText(Path("AppLogger.xml"), kGoodConfig);
  app.RetryFailedLoad();
  EXPECT_FALSE(app.LoadFailed());
  ASSERT_EQ(app.LoggerCount(), 2u);
  app.Log("both", 1, 0);
  EXPECT_EQ(Read("k.log"), "both\r\n");
  EXPECT_EQ(recorder->Lines.back(), "both");

  // Loaded once: later changes wait for the next start.
  testkit::WriteText(Path("AppLogger.xml"), kBadConfig);
  app.RetryFailedLoad();
  EXPECT_EQ(app.LoggerCount(), 2u);
}

// A load that fails after building some loggers is retried at every tick; the
// loggers built again must not put their file aside again (one empty renamed
// file per minute) nor empty it: what a file logger does at start happens once.
TEST_F(AppLoggerTest, ARetriedLoadLeavesTheLogFilesAsItFindsThem) {
  const std::string logger =
      "<L class='TFileLogger' NiveauMax='255' LogSpecifique='0' InsertTime='False' "
      "InsertNiveauLog='False'><FileName>" +
      Path("k.log") + "</FileName><DoAppend>False</DoAppend><RenameFileTo>" +
      Path("k_?DATEHEURE?.old") +
      "</RenameFileTo></L>"
      "<L class='TMemoryLogger' NiveauMax='255' LogSpecifique='0' InsertTime='False' "
      "InsertNiveauLog='False'><FileName>m.log</FileName><DoAppend>False</DoAppend>"
      "<MaxLigne>1</MaxLigne></L>";
  auto config = [&](const std::string& after) {
    return "<Config Version='1.2'><AllStations><AllApplications>" + logger + after +
           "</AllApplications></AllStations></Config>";
  };
  testkit::WriteText(Path("k.log"), "previous run\r\n");
  testkit::WriteText(Path("AppLogger.xml"), config("<L class='TFooLogger' NiveauMax='1' "
                                                   "LogSpecifique='0'/>"));
  TApplicationLogger app;
  ::testing::internal::CaptureStderr();
  app.LoadAtStart();
  ASSERT_TRUE(app.LoadFailed());
  EXPECT_EQ(Read("k_20240305140709.old"), "previous run\r\n");
  // Lines the files hold by the time of a retry stay there.
  testkit::WriteText(Path("k.log"), "written meanwhile\r\n");
  testkit::WriteText(Path("m.log"), "written meanwhile\r\n");
  for (int minute = 8; minute <= 9; ++minute) {
    clock_.Set(At(2024, 3, 5, 14, minute, 9, 123));
    app.RetryFailedLoad();
  }
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(app.LoadFailed());

  testkit::WriteText(Path("AppLogger.xml"), config(""));
  clock_.Set(At(2024, 3, 5, 14, 10, 9, 123));
  app.RetryFailedLoad();
  ASSERT_FALSE(app.LoadFailed());
  app.Log("loaded", 1, 0);
  EXPECT_EQ(Read("k.log"), "written meanwhile\r\nloaded\r\n");
  EXPECT_EQ(Read("m.log"), "written meanwhile\r\nloaded\r\n");
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    if (entry.path().extension() == ".old") aside.push_back(entry.path().filename().string());
  EXPECT_EQ(aside, std::vector<std::string>{"k_20240305140709.old"});
}

TEST_F(AppLoggerTest, ReloadingReplacesOnlyTheConfiguredLoggers) {
  testkit::WriteText(Path("AppLogger.xml"), kGoodConfig);
  TApplicationLogger app;
  app.AddLogger(std::make_unique<RecordingLogger>());
  app.LoadConfig(kAppLoggerConfigFile);
  app.LoadConfig(kAppLoggerConfigFile);
  EXPECT_EQ(app.LoggerCount(), 2u);
  std::filesystem::remove(Path("AppLogger.xml"));
  app.LoadConfig(kAppLoggerConfigFile);
  ASSERT_EQ(app.LoggerCount(), 1u);
  EXPECT_NE(dynamic_cast<RecordingLogger*>(app.GetLogger(0)), nullptr);
  app.ClearLoggers();
  EXPECT_EQ(app.LoggerCount(), 0u);
}

// The process's own logger reads AppLogger.xml at its first use, so the first
// line of the program reaches the file the configuration names. Run in a fresh
// process, where AppLogger has not been used yet.
TEST_F(AppLoggerTest, FirstUseReadsTheConfigurationBesideTheExecutable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* inherited = std::getenv("KORVANE_FIRST_USE_DIR");
  const std::string dir = inherited ? inherited : dir_.path();
  const testkit::ScopedEnv firstUse("KORVANE_FIRST_USE_DIR", dir);
  testkit::WriteText(dir + "/AppLogger.xml", kGoodConfig);
  EXPECT_EXIT(
      {
        SetApplicationExeName(dir + "/Korvane");
        AppLogger().Log("Ouverture Korvane Version 1.0.0.1", 100, 0);
        if (dir != dir_.path()) std::filesystem::remove_all(dir_.path());  // exit skips it
        std::exit(AppLogger().LoggerCount() == 1 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testkit::ReadText(dir + "/k.log"), "Ouverture Korvane Version 1.0.0.1\r\n");
}

}  // namespace
}  // namespace korvane

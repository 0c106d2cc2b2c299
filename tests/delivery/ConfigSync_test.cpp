// The synchronisation's rules against a service held in memory: the
// ten-minute gate, the date comparison at two-second precision, which way a
// file moves, and every failure's line. ConfigSyncService_test.cpp runs the
// same operations against the reference service.
#include "delivery/ConfigSync.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "delivery/SyncDateCases.h"
#include "delivery/SyncStation.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeConfigService.h"
#include "fakes/TestKit.h"
#include "platform/FileSystem.h"

namespace korvane::testkit {
namespace {

// The optional milliseconds let cases fall between whole seconds.
TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return EncodeDateTime({y, mo, d, h, mi, s, ms});
}

// FileSystemDateForm drops the milliseconds and rounds down to an even second. For example,
// 12:00:03 becomes 12:00:02, 12:00:02.999 becomes 12:00:02, and 23:59:59.5 becomes 23:59:58. A
// local file's date is compared and set in this form.
TEST(FileSystemDateForm, KeepsEvenWholeSeconds) {
  struct Case {
    TDateTime in, out;
  };
  const Case cases[] = {
      {At(2024, 3, 5, 12, 0, 3), At(2024, 3, 5, 12, 0, 2)},
      {At(2024, 3, 5, 12, 0, 2, 999), At(2024, 3, 5, 12, 0, 2)},
      {At(2024, 3, 5, 12, 0, 4), At(2024, 3, 5, 12, 0, 4)},
      {At(2024, 3, 5, 12, 0, 1), At(2024, 3, 5, 12, 0, 0)},
      {At(2024, 3, 5, 23, 59, 59, 500), At(2024, 3, 5, 23, 59, 58)},
      {At(2024, 3, 5, 0, 0, 0), At(2024, 3, 5, 0, 0, 0)},
  };
  // The dates are compared as text so a failure shows readable values. The message adds the
  // input's milliseconds.
  for (const Case& c : cases)
    EXPECT_EQ(DateTimeToStr(FileSystemDateForm(c.in)), DateTimeToStr(c.out))
        << FormatDateTime("hh:nn:ss.zzz", c.in);
}

// A slot is the minute of the day divided by 10, and the gate opens when the slot differs from the
// previous tick's. For example, 10:09:30 is minute 609, slot 60, and 10:10:30 is slot 61. The date
// plays no part, so the same slot on another day keeps the gate shut. The sentinel -1.0 sits in
// slot 0.
TEST(NewSyncSlot, ActsInTheFirstTickOfEachTenMinuteSlot) {
  struct Case {
    TDateTime previous, now;
    bool acts;
  };
  const Case cases[] = {
      {At(2024, 3, 5, 10, 9, 30), At(2024, 3, 5, 10, 10, 30), true},    // slots 60 and 61
      {At(2024, 3, 5, 10, 10, 30), At(2024, 3, 5, 10, 11, 30), false},  // both 61
      {At(2024, 3, 5, 10, 19, 59), At(2024, 3, 5, 10, 20, 0), true},
      {At(2024, 3, 5, 23, 59, 0), At(2024, 3, 6, 0, 0, 0), true},
      // The start-up sentinel counts as minute 0 of the day.
      {TDateTime(-1.0), At(2024, 3, 5, 0, 9, 59), false},
      {TDateTime(-1.0), At(2024, 3, 5, 0, 10, 0), true},
      {TDateTime(-1.0), At(2024, 3, 5, 14, 30, 0), true},
      // Another day in the same slot of the day: the gate stays shut.
      {At(2024, 3, 4, 10, 12, 0), At(2024, 3, 5, 10, 15, 0), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NewSyncSlot(c.now, c.previous), c.acts)
        << DateTimeToStr(c.previous) << " -> " << DateTimeToStr(c.now);
}

// LocalDate reads the configuration file's date from disk and fails the test if it cannot be read.
// Run checks the configuration once with the fake service's source.
class ConfigSync : public ::testing::Test, protected SyncStation {
 protected:
  TDateTime LocalDate() const {
    TDateTime d;
    EXPECT_TRUE(platform::GetFileDate(state.ConfigFileName, d));
    return d;
  }
  void Run(bool allowUpload) { VerificationFichierConfig(state, allowUpload, service.Source()); }

  // Records each logged line with its level. Tests clear both lists before the run they inspect.
  ScopedRecorder log;
  FakeConfigService service;
};

// Two different contents show which copy ended up on each side.
constexpr const char* kLocal = "<r><OutputFile name=\"local\"/></r>";
constexpr const char* kRemote = "<r><OutputFile name=\"distant\"/></r>";

TEST_F(ConfigSync, MovesTheNewerCopyAccordingToDatesAndPermission) {
  // The same date cases drive the run against the reference service, so both keep to one table.
  for (const TSyncDateCase& c : SyncDateCases()) {
    SCOPED_TRACE(c.Name);
    (void)platform::DeleteFile(state.ConfigFileName);
    if (c.Local) Local(kLocal, c.LocalDate);
    service.Files.clear();
    // The service is asked by the bare file name "POSTE1.xml", so the remote copy is stored under
    // that name.
    if (c.Remote) service.Files["POSTE1.xml"] = {kRemote, c.RemoteDate.Value};
    // This is the date the fake gives an uploaded copy. At two-second precision, 09:15:31 comes
    // back on the local file as 09:15:30.
    service.UploadDate = At(2024, 3, 7, 9, 15, 31).Value;
    state.LastResults.SetValue("Test1", "&green OK");
    // Previous tick 10:09:00 and non-empty results let each outcome show whether it reset them.
    state.PreviousRunTime = At(2024, 3, 5, 10, 9, 0);
    log->Lines.clear();
    log->Levels.clear();

    Run(c.AllowUpload);

    EXPECT_TRUE(log->Lines.empty()) << log->Lines.front();
    // The temporary file used while writing a download never remains.
    EXPECT_FALSE(Exists(state.ConfigFileName + ".tmp"));
    switch (c.Result) {
      // A download takes the remote content and remote date, empties the last results and puts the
      // previous tick back to the -1.0 sentinel.
      case Moved::Download:
        EXPECT_EQ(ReadText(state.ConfigFileName), kRemote);
        EXPECT_EQ(LocalDate(), FileSystemDateForm(c.RemoteDate));
        EXPECT_TRUE(state.LastResults.Empty());
        EXPECT_EQ(state.PreviousRunTime, TDateTime(-1.0));
        break;
      case Moved::Upload:
        EXPECT_EQ(service.Files["POSTE1.xml"].Bytes, kLocal);
        EXPECT_EQ(DateTimeToStr(LocalDate()), "2024-03-07 09:15:30");
        EXPECT_FALSE(state.LastResults.Empty());
        break;
      // Nothing moved, so both copies and dates are untouched, and the results and previous tick
      // are kept.
      case Moved::Nothing:
        if (c.Local) {
          EXPECT_EQ(ReadText(state.ConfigFileName), kLocal);
          EXPECT_EQ(LocalDate(), c.LocalDate);
        }
        EXPECT_EQ(service.Files.count("POSTE1.xml") ? service.Files["POSTE1.xml"].Bytes : "",
                  c.Remote ? kRemote : "");
        EXPECT_FALSE(state.LastResults.Empty());
        EXPECT_EQ(state.PreviousRunTime, At(2024, 3, 5, 10, 9, 0));
        break;
    }
  }
}

// A previous tick of 10:10 and a run at 10:19 both fall in slot 61, so nothing is asked. At 10:20,
// slot 62, the service is asked. Equal dates then mean only the availability and date calls are
// made.
TEST_F(ConfigSync, TheServiceIsAskedByTheBareNameInTheFirstTickOfASlotOnly) {
  Local(kLocal, At(2024, 3, 5, 12, 0, 2));
  service.Files["POSTE1.xml"] = {kRemote, At(2024, 3, 5, 12, 0, 2).Value};
  state.PreviousRunTime = At(2024, 3, 5, 10, 10, 0);
  state.RunTime = At(2024, 3, 5, 10, 19, 0);
  Run(true);
  EXPECT_EQ(service.Obtained, 0);
  EXPECT_TRUE(service.Calls.empty());

  state.RunTime = At(2024, 3, 5, 10, 20, 0);
  Run(true);
  EXPECT_EQ(service.Calls,
            (std::vector<std::string>{"isConfigFileAvailable(POSTE1.xml)",
                                      "GetConfigFileServerDateTimeDouble(POSTE1.xml)"}));
}

// The remote copy is newer and upload is refused, so each run tries a download. Each case fails
// one operation and expects one line at one level, with the local file unchanged.
TEST_F(ConfigSync, EachFailureIsLoggedWithItsStepAndLevel) {
  struct Case {
    const char* name;
    const char* failing;
    std::function<void()> raise;
    int level;
    std::string line;
  };
  // Both failure kinds carry a message, and the expected lines check that it appears after the
  // class name.
  const auto http = [] { throw ESOAPHTTPException("Connexion refusée"); };
  const auto fault = [] { throw ESOAPFault("Panne du service"); };
  const Case cases[] = {
      {"unreachable", "isConfigFileAvailable", http, 50,
       "VerificationFichierConfig(ESOAPHTTPException):Connexion refusée"},
      {"fault on availability", "isConfigFileAvailable", fault, 5,
       "Erreur VerificationFichierConfig(ESOAPFault) Etape "
       "Avant WebKorvane.isConfigFileAvailable(POSTE1.xml):Panne du service"},
      {"fault on the date", "GetConfigFileServerDateTimeDouble", fault, 5,
       "Erreur VerificationFichierConfig(ESOAPFault) Etape Avant Comparaison Dates:"
       "Panne du service"},
      {"download cut", "GetClientConfigFileFromServer", http, 5,
       "Erreur sur l'enregistrement (Avant GetClientConfigFileFromServer) du fichier de config "
       "distant localement: " +
           state.ConfigFileName + " Erreur(ESOAPHTTPException):Connexion refusée"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Local(kLocal, At(2024, 3, 5, 12, 0, 2));
    service.Files["POSTE1.xml"] = {kRemote, At(2024, 3, 5, 12, 0, 4).Value};
    service.Failures = {{c.failing, c.raise}};
    log->Lines.clear();
    log->Levels.clear();
    Run(false);
    EXPECT_EQ(log->Lines, std::vector<std::string>{c.line});
    EXPECT_EQ(log->Levels, std::vector<int>{c.level});
    EXPECT_EQ(ReadText(state.ConfigFileName), kLocal);
  }
}

// Even though the download fails and the local file keeps its content and date, the results are
// emptied and the previous tick reset.
TEST_F(ConfigSync, AFailedDownloadStillEmptiesTheResultsAndResetsThePreviousTick) {
  Local(kLocal, At(2024, 3, 5, 12, 0, 2));
  service.Files["POSTE1.xml"] = {kRemote, At(2024, 3, 5, 12, 0, 4).Value};
  service.Failures["GetClientConfigFileFromServer"] = [] { throw ESOAPFault("Panne"); };
  Run(false);
  EXPECT_TRUE(state.LastResults.Empty());
  EXPECT_EQ(state.PreviousRunTime, TDateTime(-1.0));
  EXPECT_EQ(ReadText(state.ConfigFileName), kLocal);
  EXPECT_EQ(LocalDate(), At(2024, 3, 5, 12, 0, 2));
}

// The first date request serves the comparison. The second comes after the transfer to date the
// file, and only that one fails. The new content stays, dated when it was written, which is later
// than the service's 12:00:04.
TEST_F(ConfigSync, ADownloadWhoseDateCannotBeReadKeepsTheNewContentWithItsWritingDate) {
  Local(kLocal, At(2024, 3, 5, 12, 0, 2));
  service.Files["POSTE1.xml"] = {kRemote, At(2024, 3, 5, 12, 0, 4).Value};
  int asked = 0;
  service.Failures["GetConfigFileServerDateTimeDouble"] = [&asked] {
    if (++asked == 2) throw ESOAPHTTPException("Délai dépassé");
  };
  Run(false);
  EXPECT_EQ(log->Lines, std::vector<std::string>{
                            "Erreur sur l'enregistrement (Avant GetConfigFileServerDateTimeDouble) "
                            "du fichier de config distant localement: " +
                            state.ConfigFileName + " Erreur(ESOAPHTTPException):Délai dépassé"});
  EXPECT_EQ(ReadText(state.ConfigFileName), kRemote);
  EXPECT_GT(LocalDate(), At(2024, 3, 5, 12, 0, 4));
}

// Each received copy is checked before it replaces the local file. Empty, blank-only, cut-short or
// non-XML content, or an answer without an attachment, is refused at the SaveToFile step.
TEST_F(ConfigSync, AnEmptyMalformedOrMissingCopyIsRefusedWhenSavedAndTheLocalFileKept) {
  struct Case {
    const char* name;
    std::string bytes;
    bool noAttachment;
    std::string error;
  };
  const Case cases[] = {
      {"empty", "", false, "EXMLDocError):Fichier de configuration reçu vide: POSTE1.xml"},
      {"blanks", " \r\n", false, "EXMLDocError):Fichier de configuration reçu vide: POSTE1.xml"},
      {"cut short", "<r><OutputFile name=\"distant\"", false, "EXMLDocError):"},
      {"not XML", "<html>502 Bad Gateway", false, "EXMLDocError):"},
      {"no attachment", kRemote, true,
       "ESOAPResponseError):Réponse du service à GetClientConfigFileFromServer sans pièce "
       "jointe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Local(kLocal, At(2024, 3, 5, 12, 0, 2));
    // The third field makes the fake answer without an attachment.
    service.Files["POSTE1.xml"] = {c.bytes, At(2024, 3, 5, 12, 0, 4).Value, c.noAttachment};
    log->Lines.clear();
    log->Levels.clear();
    Run(false);
    // Only the level-5 lines are checked, and exactly one is expected.
    ASSERT_EQ(log->AtLevel(5).size(), 1u);
    const std::string prefix =
        "Erreur sur l'enregistrement (Avant SaveToFile) du fichier de config "
        "distant localement: " +
        state.ConfigFileName + " Erreur(";
    // A prefix match, because the parser's own message after "EXMLDocError):" is not fixed here.
    EXPECT_EQ(log->AtLevel(5)[0].rfind(prefix + c.error, 0), 0u) << log->AtLevel(5)[0];
    EXPECT_EQ(ReadText(state.ConfigFileName), kLocal);
    EXPECT_EQ(LocalDate(), At(2024, 3, 5, 12, 0, 2));
    EXPECT_FALSE(Exists(state.ConfigFileName + ".tmp"));
  }
}

// A directory at the temporary name makes the write fail with EInOutError. The local file must
// stay intact.
TEST_F(ConfigSync, AWriteThatFailsLeavesTheLocalFileWhole) {
  Local(kLocal, At(2024, 3, 5, 12, 0, 2));
  service.Files["POSTE1.xml"] = {kRemote, At(2024, 3, 5, 12, 0, 4).Value};
  // A directory at the temporary name: the new content cannot be written.
  ASSERT_TRUE(platform::CreateDirectories(state.ConfigFileName + ".tmp"));
  Run(false);
  ASSERT_EQ(log->AtLevel(5).size(), 1u);
  EXPECT_EQ(log->AtLevel(5)[0].rfind("Erreur sur l'enregistrement (Avant SaveToFile) du fichier de "
                                     "config distant localement: " +
                                         state.ConfigFileName + " Erreur(EInOutError):",
                                     0),
            0u)
      << log->AtLevel(5)[0];
  EXPECT_EQ(ReadText(state.ConfigFileName), kLocal);
}

// The local copy is newer and upload is allowed, so an upload is tried and fails. The error is
// logged at level 5, and the local date and remote content both stay as they were.
TEST_F(ConfigSync, AFailedUploadLeavesTheLocalDate) {
  Local(kLocal, At(2024, 3, 5, 12, 0, 4));
  service.Files["POSTE1.xml"] = {kRemote, At(2024, 3, 5, 12, 0, 2).Value};
  service.Failures["SendClientConfigFileToServer"] = [] {
    throw ESOAPHTTPException("Connexion interrompue");
  };
  Run(true);
  EXPECT_EQ(log->Lines,
            std::vector<std::string>{
                "Erreur Exception dans VERIFICATIONFICHIERCONFIG: Connexion interrompue"});
  EXPECT_EQ(log->Levels, std::vector<int>{5});
  EXPECT_EQ(LocalDate(), At(2024, 3, 5, 12, 0, 4));
  EXPECT_EQ(service.Files["POSTE1.xml"].Bytes, kRemote);
}

// Without an interface, a level-50 notice is logged first. The availability call then fails with
// the same text under the Exception class.
TEST_F(ConfigSync, NoServiceInterfaceIsReportedThenTheFirstCallFails) {
  Local(kLocal, At(2024, 3, 5, 12, 0, 2));
  service.Unavailable = true;
  Run(true);
  EXPECT_EQ(log->Lines,
            (std::vector<std::string>{"WebKorvane n'est pas accessible",
                                      "Erreur VerificationFichierConfig(Exception) Etape "
                                      "Avant WebKorvane.isConfigFileAvailable(POSTE1.xml):"
                                      "WebKorvane n'est pas accessible"}));
  EXPECT_EQ(log->Levels, (std::vector<int>{50, 5}));
}

// A service date is taken only when the station's file system can hold it and
// it is at most a day ahead of the station's clock: a copy dated years ahead
// would pin the file for good, one before the file system's dates would be
// uploaded again in every slot, and a day count no date can hold is no date.
TEST_F(ConfigSync, AServiceDateAheadOfTheClockOrBeforeFileDatesIsRefused) {
  // The fake clock at 10:10:00 opens the gate, since the previous tick 10:09 lies in slot 60 and
  // the clock in slot 61. It also fixes the "one day ahead" bound.
  platform::FakeClock clock(At(2024, 3, 5, 10, 10, 0));
  platform::ScopedClock scoped(clock);
  const std::string refused =
      "Erreur VerificationFichierConfig(ESOAPResponseError) Etape Avant Comparaison Dates:"
      "Date du service refusée pour POSTE1.xml : ";
  const std::string ahead = ", plus d'un jour après l'horloge du poste (2024-03-05 10:10:00)";
  const std::string before = ", antérieure au 1980-01-01";
  struct Case {
    const char* name;
    double serviceDate;
    std::string line;  // empty: the date is taken
  };
  // A value no date can hold is printed as a plain number, e.g. "1e+300". The last case is 23 h 50
  // min ahead, so it is taken. Its 10:00:00 is an even second, so it comes back unchanged as the
  // file's date.
  const Case cases[] = {
      {"years ahead", At(2099, 1, 1, 12, 0, 0).Value, refused + "2099-01-01 12:00:00" + ahead},
      {"a day and a minute ahead", At(2024, 3, 6, 10, 11, 0).Value,
       refused + "2024-03-06 10:11:00" + ahead},
      {"1e300", 1e300, refused + "1e+300" + ahead},
      {"before 1980", At(1979, 12, 31, 23, 59, 58).Value, refused + "1979-12-31 23:59:58" + before},
      {"year 1", At(1, 1, 1, 0, 0, 0).Value, refused + "0001-01-01" + before},
      {"-1e20", -1e20, refused + "-1e+20" + before},
      {"-1e300", -1e300, refused + "-1e+300" + before},
      {"less than a day ahead", At(2024, 3, 6, 10, 0, 0).Value, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Local(kLocal, At(2024, 3, 5, 8, 0, 2));
    service.Files["POSTE1.xml"] = {kRemote, c.serviceDate};
    service.Calls.clear();
    state.LastResults.SetValue("Test1", "&green OK");
    state.PreviousRunTime = At(2024, 3, 5, 10, 9, 0);
    log->Lines.clear();
    log->Levels.clear();

    Run(true);

    if (c.line.empty()) {
      EXPECT_TRUE(log->Lines.empty()) << log->Lines.front();
      EXPECT_EQ(ReadText(state.ConfigFileName), kRemote);
      EXPECT_EQ(LocalDate(), TDateTime(c.serviceDate));
      continue;
    }
    EXPECT_EQ(log->Lines, std::vector<std::string>{c.line});
    EXPECT_EQ(log->Levels, std::vector<int>{5});
    // Once the date is refused, no transfer call follows.
    EXPECT_EQ(service.Calls,
              (std::vector<std::string>{"isConfigFileAvailable(POSTE1.xml)",
                                        "GetConfigFileServerDateTimeDouble(POSTE1.xml)"}));
    EXPECT_EQ(ReadText(state.ConfigFileName), kLocal);
    EXPECT_EQ(LocalDate(), At(2024, 3, 5, 8, 0, 2));
    EXPECT_EQ(service.Files["POSTE1.xml"].Bytes, kRemote);
    // Unlike a download, a refusal keeps the results and the previous tick.
    EXPECT_FALSE(state.LastResults.Empty());
    EXPECT_EQ(state.PreviousRunTime, At(2024, 3, 5, 10, 9, 0));
  }
}

// The date asked after a transfer is checked the same way: a refused one is
// never given to the local file.
TEST_F(ConfigSync, AServiceDateRefusedAfterATransferLeavesTheFileUndated) {
  platform::FakeClock clock(At(2024, 3, 5, 10, 10, 0));
  platform::ScopedClock scoped(clock);
  const TDateTime far = At(2099, 1, 1, 12, 0, 0);
  const std::string why =
      "Date du service refusée pour POSTE1.xml : 2099-01-01 12:00:00, plus d'un jour après "
      "l'horloge du poste (2024-03-05 10:10:00)";
  {
    SCOPED_TRACE("download");
    Local(kLocal, At(2024, 3, 5, 8, 0, 2));
    service.Files["POSTE1.xml"] = {kRemote, At(2024, 3, 5, 9, 0, 0).Value};
    int asked = 0;
    // The first date request returns 09:00, newer than the local 08:00:02, so a download happens.
    // The second request, made after the transfer, returns 2099 and is refused. The new content
    // stays, but the file never receives that date.
    service.Failures["GetConfigFileServerDateTimeDouble"] = [&] {
      if (++asked == 2) service.Files["POSTE1.xml"].Date = far.Value;
    };
    Run(false);
    EXPECT_EQ(log->Lines,
              std::vector<std::string>{
                  "Erreur sur l'enregistrement (Avant GetConfigFileServerDateTimeDouble) "
                  "du fichier de config distant localement: " +
                  state.ConfigFileName + " Erreur(ESOAPResponseError):" + why});
    EXPECT_EQ(ReadText(state.ConfigFileName), kRemote);
    EXPECT_LT(LocalDate(), far);
  }
  {
    SCOPED_TRACE("upload");
    service.Failures.clear();
    // With no remote copy and upload allowed, the local file is uploaded. The upload's 2099 date
    // is then refused, so the local date stays as it was.
    service.Files.clear();
    service.UploadDate = far.Value;
    Local(kLocal, At(2024, 3, 5, 8, 0, 2));
    // The download above reset the previous tick to -1.0. It is set back to 10:09, as in the other
    // cases.
    state.PreviousRunTime = At(2024, 3, 5, 10, 9, 0);
    log->Lines.clear();
    Run(true);
    EXPECT_EQ(log->Lines,
              std::vector<std::string>{"Erreur Exception dans VERIFICATIONFICHIERCONFIG: " + why});
    EXPECT_EQ(service.Files["POSTE1.xml"].Bytes, kLocal);
    EXPECT_EQ(LocalDate(), At(2024, 3, 5, 8, 0, 2));
  }
}

// With an empty file name, neither transfer reaches the service or logs anything.
TEST_F(ConfigSync, TransfersWithoutAFileNameDoNothing) {
  state.ConfigFileName.clear();
  DownloadConfigFile(state, service.Source());
  UploadConfigFile(state, service.Source());
  EXPECT_EQ(service.Obtained, 0);
  EXPECT_TRUE(log->Lines.empty());
}

}  // namespace
}  // namespace korvane::testkit

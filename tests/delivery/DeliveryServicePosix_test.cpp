// Synchronisation and the service's forwarding through the real client
// against the reference configuration service (tests/peers/soapservice.sh),
// each test on a service of its own so that its controls steer nothing else.
// The service runs on Linux only, hence a POSIX test.
#include <gtest/gtest.h>

#include <chrono>

#include "delivery/ConfigService.h"
#include "delivery/ConfigSync.h"
#include "delivery/ResultForwarding.h"
#include "delivery/SyncDateCases.h"
#include "delivery/SyncStation.h"
#include "fakes/FakeClock.h"
#include "fakes/Peers.h"
#include "fakes/ScriptedServer.h"
#include "fakes/TestKit.h"
#include "fakes/posix/PrivateSoapService.h"
#include "platform/FileSystem.h"

namespace korvane::testkit {
namespace {

// Builds a TDateTime from calendar fields with zero milliseconds.
TDateTime At(int y, int mo, int d, int h, int mi, int s) {
  return EncodeDateTime({y, mo, d, h, mi, s, 0});
}

// Returns a factory that makes a new client on each call, with connecting bounded to 2 s and each
// call to callMs.
TConfigServiceSource RealService(const std::string& host, long callMs = 10000) {
  return [host, callMs]() -> std::unique_ptr<IKorvane_ConfigChecker> {
    TSoapTimeouts waits;
    waits.ConnectMs = 2000;
    waits.CallMs = callMs;
    return std::make_unique<TKorvaneConfigService>(
        TConfigServiceSettings{host, "korvane/1.0.0.1", ""}, waits);
  };
}

// The service's copy differs from the local one by its XML declaration and the 0xE9 bytes in its
// name, so the file content shows which way the file moved and whether its bytes came through
// unchanged.
constexpr const char* kLocal = "<r><OutputFile name=\"local\"/></r>\r\n";
constexpr const char* kRemote =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
    "<r><OutputFile name=\"\xE9t\xE9\"/></r>\r\n";

// Each test gets its own reference service from the peer setting and is skipped when that peer is
// not set up; state, dir, Local, WriteText and ReadText come from SyncStation.
class DeliveryService : public ::testing::Test, protected SyncStation {
 protected:
  void SetUp() override {
    if (!peer.Ready()) GTEST_SKIP() << peer.WhyNot();
    service = std::make_unique<PrivateSoapService>(peer.Get("KORVANE_SOAP_SERVER"));
    ASSERT_TRUE(service->Started());
  }
  // Writes the service's copy, then sets its file date, which is the date the service reports for
  // it.
  void Remote(const std::string& bytes, TDateTime date) {
    WriteText(ServiceCopy(), bytes);
    ASSERT_TRUE(platform::SetFileDate(ServiceCopy(), date));
  }
  std::string ServiceCopy() const { return service->Path("files/POSTE1.xml"); }
  static TDateTime DateOf(const std::string& path) {
    TDateTime d;
    EXPECT_TRUE(platform::GetFileDate(path, d)) << path;
    return d;
  }
  void Sync(bool allowUpload, long callMs = 10000) {
    VerificationFichierConfig(state, allowUpload, RealService(service->Host(), callMs));
  }
  // One synchronisation, without upload, of a copy newer at the service
  // (12:00:04) than the station's (12:00:02), while the service's control
  // `control` holds `value`; the log starts empty. How long the call took.
  std::chrono::steady_clock::duration SyncUnderControl(const std::string& control,
                                                       const std::string& value,
                                                       long callMs = 10000) {
    Local(kLocal, At(2024, 3, 5, 12, 0, 2));
    Remote(kRemote, At(2024, 3, 5, 12, 0, 4));
    service->Control(control, value);
    // The log is emptied so that only this synchronisation's lines are checked.
    log->Lines.clear();
    log->Levels.clear();
    const auto start = std::chrono::steady_clock::now();
    Sync(false, callMs);
    const auto took = std::chrono::steady_clock::now() - start;
    (void)platform::DeleteFile(service->Path("control/" + control));
    return took;
  }
  void NextSlot() {
    state.PreviousRunTime = state.RunTime;
    state.RunTime = state.RunTime + 10 * OneMinute;
  }

  PeerSettings peer{"soapservice", {"KORVANE_SOAP_SERVER"}};
  std::unique_ptr<PrivateSoapService> service;
  // Records each logged line together with its level, in Lines and Levels.
  ScopedRecorder log;
};

TEST_F(DeliveryService, DatesDecideWhichWayTheFileMoves) {
  // Each case says which sides hold a copy, with which dates, whether upload is allowed, and what
  // should move.
  for (const TSyncDateCase& c : SyncDateCases()) {
    SCOPED_TRACE(c.Name);
    (void)platform::DeleteFile(state.ConfigFileName);
    (void)platform::DeleteFile(ServiceCopy());
    if (c.Local) Local(kLocal, c.LocalDate);
    if (c.Remote) Remote(kRemote, c.RemoteDate);
    // The counts are read before the sync and compared as differences, because one service serves
    // every case of this test.
    const int downloads = service->Requests("GetClientConfigFileFromServer");
    const int uploads = service->Requests("SendClientConfigFileToServer");
    log->Lines.clear();

    Sync(c.AllowUpload);

    // No case, moving or not, logs anything.
    EXPECT_EQ(log->Lines, std::vector<std::string>{});
    EXPECT_EQ(service->Requests("GetClientConfigFileFromServer") - downloads,
              c.Result == Moved::Download ? 1 : 0);
    EXPECT_EQ(service->Requests("SendClientConfigFileToServer") - uploads,
              c.Result == Moved::Upload ? 1 : 0);
    switch (c.Result) {
      case Moved::Download:
        EXPECT_EQ(ReadText(state.ConfigFileName), kRemote);
        // A download clears the last results and sets PreviousRunTime to -1.0.
        EXPECT_TRUE(state.LastResults.Empty());
        EXPECT_EQ(state.PreviousRunTime, TDateTime(-1.0));
        break;
      case Moved::Upload:
        EXPECT_EQ(ReadText(ServiceCopy()), kLocal);
        break;
      case Moved::Nothing:
        if (c.Local) {
          EXPECT_EQ(ReadText(state.ConfigFileName), kLocal);
        }
        EXPECT_EQ(ReadText(ServiceCopy()), c.Remote ? kRemote : "");
        break;
    }
    // After a move, a second sync with upload allowed and results present sends no further request
    // and keeps the results, because both sides now carry the same date.
    if (c.Result != Moved::Nothing) {
      // Both sides now carry the same date: the next slot moves nothing.
      EXPECT_EQ(FileSystemDateForm(DateOf(state.ConfigFileName)),
                FileSystemDateForm(DateOf(ServiceCopy())));
      state.LastResults.SetValue("Test1", "&green OK");
      state.PreviousRunTime = At(2024, 3, 5, 10, 19, 0);
      state.RunTime = At(2024, 3, 5, 10, 20, 0);
      Sync(true);
      EXPECT_EQ(service->Requests("GetClientConfigFileFromServer") - downloads,
                c.Result == Moved::Download ? 1 : 0);
      EXPECT_EQ(service->Requests("SendClientConfigFileToServer") - uploads,
                c.Result == Moved::Upload ? 1 : 0);
      EXPECT_FALSE(state.LastResults.Empty());
    }
    // The run times are reset so that every case starts from the same slot.
    state.PreviousRunTime = At(2024, 3, 5, 10, 9, 0);
    state.RunTime = At(2024, 3, 5, 10, 10, 0);
  }
}

TEST_F(DeliveryService, AnUnreachableServiceIsOneLinePerSlotAndFile) {
  const std::string host = "127.0.0.1:" + std::to_string(ClosedPort());
  Local(kLocal, At(2024, 3, 5, 12, 0, 2));
  // A copy of the state on another file, synced without upload, gives two files that fail in the
  // same slot.
  TRunState shared = state;
  shared.ConfigFileName = dir.file("all_clients.xml");
  WriteText(shared.ConfigFileName, kLocal);
  // Each tick fails for both files, yet exactly two lines must be logged in all: one per file for
  // the whole slot, not one per tick.
  for (int tick = 0; tick < 10; ++tick) {  // ten ticks of one slot
    VerificationFichierConfig(shared, false, RealService(host));
    VerificationFichierConfig(state, true, RealService(host));
    for (TRunState* s : {&shared, &state}) {
      s->PreviousRunTime = s->RunTime;
      s->RunTime = s->RunTime + OneMinute;
    }
  }
  const std::vector<std::string> lines = log->AtLevel(50);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(log->Lines.size(), 2u);
  for (const std::string& line : lines)
    EXPECT_EQ(line.rfind("VerificationFichierConfig(ESOAPHTTPException):", 0), 0u) << line;
  EXPECT_EQ(ReadText(state.ConfigFileName), kLocal);
  // The failures leave the local file's content and date as they were.
  EXPECT_EQ(DateOf(state.ConfigFileName), At(2024, 3, 5, 12, 0, 2));
}

TEST_F(DeliveryService, AHangingServiceIsGivenUpAtTheCallsBound) {
  struct Case {
    const char* operation;
    int level;
    std::string prefix;
  };
  // A hang on the availability query logs at level 50 with the exception's name; a hang on the
  // download logs at level 5 and names the local config file.
  const Case cases[] = {
      {"isConfigFileAvailable", 50, "VerificationFichierConfig(ESOAPHTTPException):"},
      {"GetClientConfigFileFromServer", 5,
       "Erreur sur l'enregistrement (Avant GetClientConfigFileFromServer) du fichier de config "
       "distant localement: " +
           state.ConfigFileName + " Erreur(ESOAPHTTPException):"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // The service hangs for 30 on the operation while each call is bounded to 1500 ms; taking at
    // least 1400 ms but less than 6000 ms shows the call was given up near its bound.
    const auto took = SyncUnderControl(std::string("hang-") + c.operation, "30", 1500);
    EXPECT_GE(took, std::chrono::milliseconds(1400));
    EXPECT_LT(took, std::chrono::milliseconds(6000));
    ASSERT_EQ(log->Lines.size(), 1u);
    EXPECT_EQ(log->Levels[0], c.level);
    EXPECT_EQ(log->Lines[0].rfind(c.prefix, 0), 0u) << log->Lines[0];
    EXPECT_EQ(ReadText(state.ConfigFileName), kLocal);
    // The previous run time is put back so that the next case runs in a fresh slot.
    state.PreviousRunTime = At(2024, 3, 5, 10, 9, 0);
  }
}

TEST_F(DeliveryService, AnEmptyMalformedOrMissingAttachmentKeepsTheLocalFile) {
  struct Case {
    const char* name;
    const char* control;
    std::string bytes;
    std::string prefix;
  };
  const std::string download =
      "Erreur sur l'enregistrement (Avant SaveToFile) du fichier de "
      "config distant localement: " +
      state.ConfigFileName + " Erreur(EXMLDocError):";
  // An empty body, unclosed XML, and a reply with no attachment: the first two fail as
  // EXMLDocError, the last as ESOAPResponseError.
  const Case cases[] = {
      {"empty", "download-body", "", download + "Fichier de configuration reçu vide: POSTE1.xml"},
      {"malformed", "download-body", "<r><OutputFile name=\"x\"></r>", download},
      {"no attachment", "download-none", "",
       "Erreur sur l'enregistrement (Avant SaveToFile) du fichier de config "
       "distant localement: " +
           state.ConfigFileName + " Erreur(ESOAPResponseError):"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncUnderControl(c.control, c.bytes);
    ASSERT_EQ(log->AtLevel(5).size(), 1u);
    EXPECT_EQ(log->AtLevel(5)[0].rfind(c.prefix, 0), 0u) << log->AtLevel(5)[0];
    EXPECT_EQ(ReadText(state.ConfigFileName), kLocal);
    EXPECT_EQ(DateOf(state.ConfigFileName), At(2024, 3, 5, 12, 0, 2));
    // A failed download leaves no temporary file beside the config file.
    EXPECT_FALSE(Exists(state.ConfigFileName + ".tmp"));
    state.PreviousRunTime = At(2024, 3, 5, 10, 9, 0);
  }
}

// A copy the reference service dates years ahead of the station's clock is
// not taken: it would stay newer than every later correction of it.
TEST_F(DeliveryService, ACopyDatedYearsAheadIsNotTaken) {
  Local(kLocal, At(2024, 3, 5, 12, 0, 2));
  // The service's date is decades after the station's clock.
  Remote(kRemote, At(2099, 1, 1, 12, 0, 0));
  Sync(true);
  ASSERT_EQ(log->AtLevel(5).size(), 1u);
  EXPECT_EQ(log->AtLevel(5)[0].rfind("Erreur VerificationFichierConfig(ESOAPResponseError) Etape "
                                     "Avant Comparaison Dates:Date du service refusée pour "
                                     "POSTE1.xml : 2099-01-01 12:00:00, plus d'un jour après",
                                     0),
            0u)
      << log->AtLevel(5)[0];
  // The copy is refused before any download is asked for.
  EXPECT_EQ(service->Requests("GetClientConfigFileFromServer"), 0);
  EXPECT_EQ(ReadText(state.ConfigFileName), kLocal);
  EXPECT_EQ(DateOf(state.ConfigFileName), At(2024, 3, 5, 12, 0, 2));
  // Unlike a download, this refusal keeps the last results.
  EXPECT_FALSE(state.LastResults.Empty());
}

TEST_F(DeliveryService, StatusFilesReachTheServiceOrLeaveTheirCopy) {
  // The fixed clock fixes the stamp 20240315143000 in the name the status file is given when it is
  // sent.
  platform::FakeClock clock(At(2024, 3, 15, 14, 30, 0));
  platform::ScopedClock scoped(clock);
  struct Case {
    const char* name;
    const char* falseCount;
    std::vector<std::string> errors;
    bool stored, errCopy;
  };
  const std::string n = dir.file("20240315143000_SRV01_WSBB_.disque");
  // falseCount is how many times the service answers false before answering true. With one false,
  // the second try stores the file after a first-try error. With two, both errors are logged and
  // an .err copy stays behind.
  const Case cases[] = {
      {"true", "0", {}, true, false},
      {"false then true",
       "1",
       {"Erreur (premier essai) sur SendResultViaWebService(" + n + ")"},
       true,
       false},
      {"false twice",
       "2",
       {"Erreur (premier essai) sur SendResultViaWebService(" + n + ")",
        "Erreur sur SendResultViaWebService(" + n + ")"},
       false,
       true},
  };
  // The 0xE9 bytes check that the status file reaches the service byte for byte.
  const std::string status = "SRV01:red 2024-03-15 14:30:00\r\n&red DISQUE \xE9t\xE9\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service->Control("send-false-count", c.falseCount);
    (void)platform::DeleteFile(service->Path("results/20240315143000_SRV01_WSBB_.disque"));
    (void)platform::DeleteFile(n + ".err");
    log->Lines.clear();
    log->Levels.clear();
    WriteText(dir.file("disque"), status);
    SendResultViaWebService(dir.file("disque"), "SRV01", RealService(service->Host()));
    EXPECT_EQ(log->AtLevel(5), c.errors);
    EXPECT_EQ(ReadText(service->Path("results/20240315143000_SRV01_WSBB_.disque")),
              c.stored ? status : "");
    EXPECT_EQ(ReadText(n + ".err"), c.errCopy ? status : "");
    // In every case neither the stamped file nor the original remains.
    EXPECT_FALSE(Exists(n));
    EXPECT_FALSE(Exists(dir.file("disque")));
  }
}

TEST_F(DeliveryService, AnUnreachableServiceGetsNoSecondTryAndLeavesNoCopy) {
  platform::FakeClock clock(At(2024, 3, 15, 14, 30, 0));
  platform::ScopedClock scoped(clock);
  WriteText(dir.file("disque"), "SRV01:red\r\n");
  SendResultViaWebService(dir.file("disque"), "SRV01",
                          RealService("127.0.0.1:" + std::to_string(ClosedPort())));
  ASSERT_EQ(log->AtLevel(5).size(), 1u);
  EXPECT_EQ(log->AtLevel(5)[0].rfind("Erreur Exception dans SENDRESULTVIAWEB: ", 0), 0u);
  EXPECT_GT(log->AtLevel(5)[0].size(), 45u);
  // A connection that fails is not tried a second time, so the fake clock records no sleep.
  EXPECT_TRUE(clock.Slept.empty());
  // Neither the stamped file nor an .err copy is left behind.
  EXPECT_FALSE(Exists(dir.file("20240315143000_SRV01_WSBB_.disque")));
  EXPECT_FALSE(Exists(dir.file("20240315143000_SRV01_WSBB_.disque.err")));
}

}  // namespace
}  // namespace korvane::testkit

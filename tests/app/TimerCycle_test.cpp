#include <gtest/gtest.h>

#include "AppFixture.h"
#include "config/CheckConfig.h"

namespace korvane::testkit {
namespace {

class TimerCycle : public AppFixture {
 protected:
  void Station(const std::string& xml) { WriteText(bin() + Sep() + "POSTE1.xml", xml); }
  void Shared(const std::string& xml) { WriteText(bin() + Sep() + "all_clients.xml", xml); }
  size_t Writes() const {
    size_t n = 0;
    for (const auto& l : log->Lines) n += l.rfind("Création du fichier ", 0) == 0;
    return n;
  }
};

TEST_F(TimerCycle, FirstTickCreatesThePlaceholderAndTakesOverTheInitialFile) {
  WriteText(bin() + Sep() + "korvane_config.xml", "<r><OutputFile name=\"poste\"/></r>");
  EXPECT_EQ(form->PreviousRunTime, TDateTime(-1.0));
  clock.Set(At(2024, 3, 5, 9, 30, 0));
  form->TimerRunTimer();

  EXPECT_EQ(ReadText(bin() + Sep() + "all_clients.xml"), "Fichier Bidon\r\n");
  TDateTime placeholderDate;
  ASSERT_TRUE(platform::GetFileDate(bin() + Sep() + "all_clients.xml", placeholderDate));
  EXPECT_EQ(DateTimeToStr(placeholderDate), "2010-01-01 00:01:00");
  // The placeholder is not XML: its run fails; the station's file still runs.
  ASSERT_EQ(log->AtLevel(5).size(), 1u);
  EXPECT_EQ(
      log->AtLevel(5)[0].rfind("Erreur sur bGo.Click:" + bin() + Sep() + "all_clients.xml", 0), 0u);
  EXPECT_FALSE(Exists(bin() + Sep() + "korvane_config.xml"));
  EXPECT_TRUE(Exists(bin() + Sep() + "POSTE1.xml"));
  EXPECT_TRUE(Published("poste"));
  EXPECT_EQ(form->PreviousRunTime, At(2024, 3, 5, 9, 30, 0));
  EXPECT_EQ(form->LabelLastExecution.Caption, "2024-03-05 09:30:00");
  EXPECT_EQ(form->LabelNextExecution.Caption, "2024-03-05 09:31:00");
  EXPECT_TRUE(form->TimerRun.Enabled);
  EXPECT_FALSE(form->TerminateRequested);
}

TEST_F(TimerCycle, MissingStationFileTerminatesAfterTheSharedFileRan) {
  Shared("<r><OutputFile name=\"commun\"/></r>");
  clock.Set(At(2024, 3, 5, 9, 30, 0));
  form->TimerRunTimer();
  EXPECT_TRUE(Published("commun"));
  EXPECT_EQ(log->AtLevel(1),
            std::vector<std::string>{"Erreur: Fichier " + bin() + Sep() + "POSTE1.xml absent"});
  EXPECT_TRUE(form->TerminateRequested);
}

TEST_F(TimerCycle, EmptyHostNamesTheStationFileDotXml) {
  form->EditBB_Host.Text = "";
  Shared("<r/>");
  WriteText(bin() + Sep() + ".xml", "<r><OutputFile name=\"anonyme\"/></r>");
  clock.Set(At(2024, 3, 5, 9, 30, 0));
  form->TimerRunTimer();
  EXPECT_TRUE(Published("anonyme"));
  EXPECT_FALSE(form->TerminateRequested);
}

TEST_F(TimerCycle, PlaceholderThatCannotBeWrittenStopsTheProgram) {
  SetApplicationExeName(dir.file("no-such-dir") + Sep() + "korvane");
  clock.Set(At(2024, 3, 5, 9, 30, 0));
  form->TimerRunTimer();
  ASSERT_EQ(log->AtLevel(5).size(), 1u);
  EXPECT_EQ(
      log->AtLevel(5)[0].rfind("RunTimer Error (Etape Avant Check Config Poste):Impossible de "
                               "créer le fichier " +
                                   dir.file("no-such-dir") + Sep() + "all_clients.xml",
                               0),
      0u)
      << log->AtLevel(5)[0];
  EXPECT_TRUE(form->TerminateRequested);
  EXPECT_FALSE(form->TimerRun.Enabled);
}

TEST_F(TimerCycle, HolidaysAreRenewedForEachFile) {
  Shared(
      "<r><Holidays><j date=\"2024-03-05\" name=\"Commun\"/></Holidays>"
      "<OutputFile name=\"commun\"><Test Description=\"A\" type=\"10\"><Path>" +
      data() + Sep() + "*</Path></Test></OutputFile></r>");
  Station("<r><OutputFile name=\"poste\"><Test Description=\"B\" type=\"10\"><Path>" + data() +
          Sep() + "*</Path></Test></OutputFile></r>");
  clock.Set(At(2024, 3, 5, 9, 30, 0));
  form->TimerRunTimer();
  EXPECT_NE(Status("commun").find("NON TESTÉ CAR FÉRIÉ: COMMUN"), std::string::npos);
  EXPECT_EQ(Status("poste").find("&blue"), std::string::npos) << Status("poste");
  EXPECT_TRUE(form->Holidays.Empty());
}

TEST_F(TimerCycle, SharedFileRunsBeforeTheStationFile) {
  Shared(
      "<r><validation><Test Description=\"Pre\" type=\"10\" ResultatPourValidation=\"PRE\">"
      "<Path>" +
      data() + Sep() +
      "*</Path><LimitYellow>5</LimitYellow><LimitRed>9</LimitRed></Test>"
      "</validation></r>");
  Station("<r><OutputFile name=\"poste\"><Test Description=\"Main\" type=\"10\"><Path>" + data() +
          Sep() +
          "*</Path><LimitYellow>5</LimitYellow><LimitRed>9</LimitRed>"
          "<CheckTestValidation>PRE</CheckTestValidation></Test></OutputFile></r>");
  clock.Set(At(2024, 3, 5, 9, 30, 0));
  form->TimerRunTimer();
  // The pre-test written by the shared file is found by the station's test.
  EXPECT_EQ(Status("poste").find("NON TROUVÉ"), std::string::npos) << Status("poste");
  EXPECT_NE(Status("poste").find("&green TOTAL FILE(S): MAIN->"), std::string::npos);
}

TEST_F(TimerCycle, ASimulatedDayPublishesOnEveryRunAndEveryNewBucket) {
  Shared("<r/>");
  Station(
      "<r><OutputFile name=\"jour\"><Test Description=\"T\" type=\"12\" runeach=\"60\"/>"
      "</OutputFile></r>");
  clock.Set(At(2024, 3, 5, 0, 0, 30));
  for (int tick = 0; tick < 1440; ++tick) {
    form->TimerRunTimer();
    ASSERT_TRUE(form->TimerRun.Enabled);
    ASSERT_EQ(form->PreviousRunTime, form->RunTime);
    clock.AdvanceSeconds(60);
  }
  // Minutes 1..1439: 57 multiples of 25, 23 of 60, 4 of both; minute 0 is the
  // start-up bucket and publishes nothing.
  EXPECT_EQ(Writes(), 76u);
  EXPECT_TRUE(log->AtLevel(5).empty());
  EXPECT_NE(Status("jour").find("CHEZ LE CLIENT (23:00:30)"), std::string::npos) << Status("jour");
}

TEST_F(TimerCycle, MalformedStationFileDoesNotStopTheSharedOne) {
  Shared("<r><OutputFile name=\"commun\"/></r>");
  Station("<r><OutputFile name=\"poste\">");
  for (int tick = 0; tick < 3; ++tick) {
    clock.Set(At(2024, 3, 5, 9, 30, 0) + tick * 25 * OneMinute);
    static_cast<void>(platform::DeleteFile(bb() + Sep() + "commun"));  // none before the first tick
    form->TimerRunTimer();
    EXPECT_TRUE(Published("commun"));
  }
  EXPECT_EQ(log->AtLevel(5).size(), 3u);
  EXPECT_FALSE(form->TerminateRequested);
}

}  // namespace
}  // namespace korvane::testkit

namespace korvane::testkit {
namespace {

// A dry run creates nothing beside the program: no placeholder for the shared
// file, and the first configuration is read where it lies, not renamed.
TEST_F(TimerCycle, DryRunReadsTheInitialFileInPlaceAndCreatesNothing) {
  WriteText(bin() + Sep() + "korvane_config.xml", "<r><OutputFile name=\"poste\"/></r>");
  std::vector<std::string> printed;
  form->DryRun = true;
  form->PrintStatusFile = [&](const std::string& path, const std::string&) {
    printed.push_back(path);
    return true;
  };
  bool synchronised = false;
  form->VerificationFichierConfig = [&](TFormKorvane&, bool) { synchronised = true; };
  clock.Set(At(2024, 3, 5, 9, 30, 0));
  form->TimerRunTimer();
  EXPECT_EQ(printed, std::vector<std::string>{bb() + Sep() + "poste"});
  EXPECT_FALSE(Exists(bin() + Sep() + "all_clients.xml"));
  EXPECT_TRUE(Exists(bin() + Sep() + "korvane_config.xml"));
  EXPECT_FALSE(Exists(bin() + Sep() + "POSTE1.xml"));
  EXPECT_FALSE(Published("poste"));
  EXPECT_FALSE(synchronised);
  EXPECT_TRUE(log->AtLevel(5).empty());
  EXPECT_FALSE(form->TerminateRequested);
}

}  // namespace
}  // namespace korvane::testkit

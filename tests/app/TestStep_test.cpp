#include <gtest/gtest.h>

#include "AppFixture.h"
#include "base/Exceptions.h"
#include "support/XmlFile.h"

namespace korvane::testkit {
namespace {

class TestStep : public AppFixture {
 protected:
  // Runs FaireTest on the first Test of `xml` at `now`, the previous tick at `previous`.
  bool Run(const std::string& xml, TDateTime now, TDateTime previous) {
    LoadXmlText(xml, doc_);
    clock.Set(now);
    form->RunTime = now;
    form->PreviousRunTime = previous;
    return form->FaireTest(doc_.document_element());
  }
  std::string LastLine() const {
    return form->ListBoxReturn.Empty() ? "<none>"
                                       : form->ListBoxReturn[form->ListBoxReturn.Count() - 1];
  }

 private:
  pugi::xml_document doc_;
};

const char* kUnsupported =
    "&red COMMAND TYPE: 12 - T: TYPE NON SUPPORTÉ DANS LA VERSION KORVANE.EXE(1.0.0.1) CHEZ LE "
    "CLIENT";

TEST_F(TestStep, RunIntervalGate) {
  const TDateTime sentinel(-1.0);
  struct Case {
    const char* attrs;
    TDateTime previous, now;
    bool ran;
  } cases[] = {
      {"runeach=\"5\"", At(2024, 3, 5, 10, 4, 50), At(2024, 3, 5, 10, 5, 50), true},
      {"runeach=\"5\"", At(2024, 3, 5, 10, 5, 1), At(2024, 3, 5, 10, 6, 1), false},
      {"", At(2024, 3, 5, 10, 5, 1), At(2024, 3, 5, 10, 6, 1), false},  // default 5
      {"runeach=\"7\"", At(2024, 3, 5, 23, 59, 30), At(2024, 3, 6, 0, 0, 30), true},
      {"runeach=\"7\"", At(2024, 3, 5, 23, 55, 30), At(2024, 3, 5, 23, 59, 30), false},
      {"runeach=\"5\"", sentinel, At(2024, 3, 5, 0, 4, 59), false},  // first tick near midnight
      {"runeach=\"5\"", sentinel, At(2024, 3, 5, 0, 5, 0), true},
      {"runeach=\"60\" runat=\"08:00\"", At(2024, 3, 5, 10, 5, 1), At(2024, 3, 5, 10, 6, 1), true},
  };
  for (const auto& c : cases) {
    form->LastResults.Clear();
    const bool ran = Run(std::string("<Test Description=\"T\" type=\"12\" ") + c.attrs + "/>",
                         c.now, c.previous);
    EXPECT_EQ(ran, c.ran) << c.attrs << " " << DateTimeToStr(c.now);
    EXPECT_EQ(LastLine(), c.ran ? kUnsupported : "") << c.attrs;
  }
}

TEST_F(TestStep, GroupRunAtForcesAnIntervalOfOneMinute) {
  form->RunAt = "08:00";
  EXPECT_TRUE(Run("<Test Description=\"T\" type=\"12\" runeach=\"60\"/>", At(2024, 3, 5, 10, 6, 1),
                  At(2024, 3, 5, 10, 5, 1)));
  form->RunAt = "";
  EXPECT_FALSE(Run("<Test Description=\"T\" type=\"12\" runeach=\"60\" runat=\"\"/>",
                   At(2024, 3, 5, 10, 7, 1), At(2024, 3, 5, 10, 6, 1)));
}

TEST_F(TestStep, TooRecentRecallsTheLastResultWithItsTime) {
  const std::string test = "<Test Description=\"T\" type=\"12\"/>";
  ASSERT_TRUE(Run(test, At(2024, 3, 5, 10, 5, 12), At(2024, 3, 5, 10, 0, 12)));
  EXPECT_EQ(form->LastResults.Value("t"), std::string(kUnsupported) + " (10:05:12)");
  EXPECT_FALSE(Run(test, At(2024, 3, 5, 10, 6, 12), At(2024, 3, 5, 10, 5, 12)));
  EXPECT_EQ(LastLine(), std::string(kUnsupported) + " (10:05:12)");
  EXPECT_TRUE(log->Contains("--Dernier test trop récent (RunEach=5)"));
  EXPECT_TRUE(log->Contains("FaireTest(T)"));
  EXPECT_TRUE(log->Contains("On effectue le test"));
}

TEST_F(TestStep, DescriptionsDifferingInCaseShareOneLastResult) {
  Run("<Test Description=\"Disque\" type=\"12\"/>", At(2024, 3, 5, 10, 5, 0),
      At(2024, 3, 5, 10, 0, 0));
  Run("<Test Description=\"DISQUE\" type=\"13\"/>", At(2024, 3, 5, 10, 10, 0),
      At(2024, 3, 5, 10, 5, 0));
  EXPECT_EQ(form->LastResults.Count(), 1u);
  EXPECT_NE(form->LastResults.Value("disque").find("TYPE: 13"), std::string::npos);
}

TEST_F(TestStep, ErrorsBecomeTheTestsRedLine) {
  struct Case {
    const char* attrs;
    const char* line;
    bool ran;
  } cases[] = {
      {"type=\"12\" runeach=\"0\"",
       "&red Erreur commande: T -> EDivByZero:Division par zéro (runeach=0)", false},
      {"type=\"12\" runeach=\"abc\"",
       "&red Erreur commande: T -> EConvertError:'abc' n'est pas une valeur entière correcte",
       false},
      {"type=\"1.5\"",
       "&red Erreur commande: T -> EConvertError:'1.5' n'est pas une valeur entière correcte",
       true},
      {"", "&red Erreur commande: T -> EAttributeMissing:Attribut type absent de l'élément Test",
       true},
  };
  for (const auto& c : cases) {
    const bool ran = Run(std::string("<Test Description=\"T\" ") + c.attrs + "/>",
                         At(2024, 3, 5, 10, 5, 0), At(2024, 3, 5, 10, 0, 0));
    EXPECT_EQ(LastLine(), c.line);
    EXPECT_EQ(ran, c.ran) << c.attrs;
    EXPECT_EQ(log->AtLevel(5).back(), c.line);
  }
}

TEST_F(TestStep, MissingDescriptionStopsTheRun) {
  EXPECT_THROW(Run("<Test type=\"12\"/>", At(2024, 3, 5, 10, 5, 0), At(2024, 3, 5, 10, 0, 0)),
               EAttributeMissing);
  EXPECT_TRUE(form->ListBoxReturn.Empty());
}

TEST_F(TestStep, ValidationEntriesFollowTheLine) {
  const std::string dirTest =
      "<Test Description=\"V\" type=\"10\" ResultatPourValidation=\"P\">"
      "<Path>" +
      data() + Sep() +
      "*</Path><LimitYellow>5</LimitYellow>"
      "<LimitRed>9</LimitRed></Test>";
  Run(dirTest, At(2024, 3, 5, 10, 5, 0), At(2024, 3, 5, 10, 0, 0));
  EXPECT_EQ(form->ListBoxValidation.Value("P"), "True");
  Run("<Test Description=\"W\" type=\"12\" ResultatPourValidation=\"P\"/>",
      At(2024, 3, 5, 10, 10, 0), At(2024, 3, 5, 10, 5, 0));
  EXPECT_EQ(form->ListBoxValidation.Value("P"), "False");
  // Out of its window, the blue line carries the green last result: still True.
  const std::string outOfWindow =
      "<Test Description=\"V\" type=\"10\" ResultatPourValidation=\"P\" "
      "runstart=\"01:00\" runstop=\"02:00\"><Path>" +
      data() + Sep() + "*</Path><LimitYellow>5</LimitYellow><LimitRed>9</LimitRed></Test>";
  EXPECT_FALSE(Run(outOfWindow, At(2024, 3, 5, 10, 15, 0), At(2024, 3, 5, 10, 10, 0)));
  EXPECT_EQ(form->ListBoxValidation.Value("P"), "True");
  EXPECT_EQ(LastLine().rfind("&green TOTAL FILE(S): V->", 0), 0u) << LastLine();
  EXPECT_NE(LastLine().find("(10:05:00) &blue>>TESTÉ ENTRE 01:00:00 ET 02:00:00"),
            std::string::npos)
      << LastLine();
  EXPECT_TRUE(log->Contains("--Hors des heures d'exécution"));
}

}  // namespace
}  // namespace korvane::testkit

/*
 * Checks the grading shared by every check. ResultColor turns a measured value and two limits into
 * a colour tag. SplitPreTestNames and CheckPreTests decide whether a test's pre-tests let it run.
 * fCheck reads the limits, schedule and pre-tests of a Test element, then hands the form, label
 * and result to a check routine. The routine is passed in, so a fake grading routine shows what
 * fCheck prepares, and what it does when the routine is skipped or throws. AddPerfData and
 * UnsupportedTypeResult fill the form's performance list and the line for an unknown check type.
 */
#include "checks/fCheck.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "checks/CheckFixture.h"
#include "checks/CheckHelpers.h"
#include "fakes/FakeClock.h"
#include "fakes/TestKit.h"
#include "platform/Clock.h"

namespace korvane {
namespace {

using testkit::CheckFixture;
using testkit::ScopedRecorder;

// --- ResultColor ---------------------------------------------------------

struct ColourCase {
  // The two limits and the measured value, all unsigned as the form holds them.
  uint32_t yellow, red, value;
  // forceGreen is copied onto the form; passed stands for whether the pre-tests succeeded.
  bool forceGreen, passed;
  const char* colour;
};

// The start of a forced line: still green, but it names the failure.
constexpr const char* kForced = "&green [TEST ECHOUE: FORCE VERT]";

// Limits in rising order grade upward (10, 20: 10 green, 11 to 19 yellow, 20 red); limits in
// falling order, or equal ones, grade downward (20, 10: 21 green, 11 to 20 yellow, 10 red; 5, 5: 6
// green, 5 red).
TEST(ResultColor, TruthTable) {
  const ColourCase cases[] = {
      {10, 20, 10, false, true, "&green"},
      {10, 20, 11, false, true, "&yellow"},
      {10, 20, 19, false, true, "&yellow"},
      {10, 20, 20, false, true, "&red"},
      {20, 10, 21, false, true, "&green"},
      {20, 10, 20, false, true, "&yellow"},
      {20, 10, 11, false, true, "&yellow"},
      {20, 10, 10, false, true, "&red"},
      {5, 5, 6, false, true, "&green"},
      {5, 5, 5, false, true, "&red"},
      {0, 0, 0, false, true, "&red"},
      {0, 0, 1, false, true, "&green"},
      // A red limit written -1 is the largest unsigned number.
      {10, 0xFFFFFFFFu, 11, false, true, "&yellow"},
      {10, 0xFFFFFFFFu, 4294967294u, false, true, "&yellow"},
      {10, 0xFFFFFFFFu, 4294967295u, false, true, "&red"},
      // Forced green only when a pre-test failed and the grade is not green.
      {10, 20, 20, true, false, kForced},
      {10, 20, 15, true, false, kForced},
      {10, 20, 5, true, false, "&green"},
      {10, 20, 20, true, true, "&red"},
      {10, 20, 20, false, false, "&red"},
  };
  // One form serves every case, so ForceGreen is set again before each one.
  TCheckRun form;
  for (const ColourCase& c : cases) {
    form.ForceGreen = c.forceGreen;
    EXPECT_EQ(ResultColor(form, c.yellow, c.red, c.value, c.passed), c.colour)
        << "Y=" << c.yellow << " R=" << c.red << " v=" << c.value << " force=" << c.forceGreen
        << " passed=" << c.passed;
  }
}

// --- Pre-test names and verdicts -------------------------------------------

TEST(SplitPreTestNames, CommaListRules) {
  using V = std::vector<std::string>;
  // Names are split at commas outside double quotes, and blanks and line breaks around them are
  // dropped; a doubled quote inside quotes is one quote, and an unclosed quote runs to the end of
  // the text.
  const std::pair<const char*, V> cases[] = {
      {"a,b", V{"a", "b"}},
      {"  a ,\tb  ", V{"a", "b"}},
      {"a b", V{"a", "b"}},  // a blank ends an unquoted name
      {"\r\na\r\n,b", V{"a", "b"}},
      {"\"a, b\",c", V{"a, b", "c"}},
      {"\"say \"\"hi\"\"\"", V{"say \"hi\""}},
      {"\"open", V{"open"}},
      {"a,", V{"a", ""}},
      {"a, ", V{"a"}},  // the comma is not the last character
      {"a,,b", V{"a", "", "b"}},
      {"   ", V{}},
      {"été,Über", V{"été", "Über"}},  // letters past 127 are not blanks
  };
  for (const auto& [text, names] : cases) EXPECT_EQ(SplitPreTestNames(text), names) << text;
}

// The label as fCheck passes it to routines, and a result whose unchanged value shows the line was
// left alone.
class PreTestTest : public CheckFixture {
 protected:
  const std::string label = " TOTAL FILE(S): Logs: ";
  std::string result = "(avant)";
};

// An empty or all-blank list holds no names, so there is nothing to fail and the result keeps its
// value.
TEST_F(PreTestTest, EmptyListPassesAndLeavesTheLine) {
  EXPECT_TRUE(CheckPreTests(form, "", label, result));
  EXPECT_TRUE(CheckPreTests(form, " \t ", label, result));
  EXPECT_EQ(result, "(avant)");
}

// Names are looked up in ListBoxValidation without regard to case, in list order, and the first
// one that is missing or not exactly "True" decides the line; "a=true" counts as a failure.
TEST_F(PreTestTest, Verdicts) {
  // The label is upper-cased into the line, and the verdict follows it after one more blank.
  const char* kNotFoundB = "&red TOTAL FILE(S): LOGS:  PRÉ-TEST B NON TROUVÉ. TEST NON EXÉCUTÉ.";
  const char* kFailedA = "&blue TOTAL FILE(S): LOGS: >> PRÉ-TEST A A ECHOUÉ. TEST NON EXÉCUTÉ.";
  struct Case {
    std::vector<std::string> validation;
    const char* list;
    bool passes;
    const char* line;
  };
  // The list "a," splits into "a" and an empty name, which no validation line matches.
  const Case cases[] = {
      {{"a=True"}, "a,b", false, kNotFoundB},
      {{"a=False"}, "a,b", false, kFailedA},  // b is never looked at
      {{"a=true", "b=True"}, "a,b", false, kFailedA},
      {{"A=True", "b=True"}, "a,B", true, "(avant)"},
      {{"a=True", "b=True"}, "a,b", true, "(avant)"},
      {{"a=True"},
       "a,",
       false,
       "&red TOTAL FILE(S): LOGS:  PRÉ-TEST  NON TROUVÉ. TEST NON EXÉCUTÉ."},
      {{"partagé=False"},
       "partagé",
       false,
       "&blue TOTAL FILE(S): LOGS: >> PRÉ-TEST PARTAGÉ A ECHOUÉ. TEST NON EXÉCUTÉ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    form.ListBoxValidation.Clear();
    for (const auto& line : c.validation) form.ListBoxValidation.Add(line);
    result = "(avant)";
    EXPECT_EQ(CheckPreTests(form, c.list, label, result), c.passes);
    EXPECT_EQ(result, c.line);
  }
}

// The list built here runs from t0 to t255; a 257th name, even a repeated one, throws instead of
// being checked.
TEST_F(PreTestTest, AtMost256Names) {
  std::string list;
  for (int i = 0; i < 256; ++i) {
    form.ListBoxValidation.Add("t" + std::to_string(i) + "=True");
    list += (i ? "," : "") + ("t" + std::to_string(i));
  }
  EXPECT_TRUE(CheckPreTests(form, list, label, result));
  EXPECT_THROW(CheckPreTests(form, list + ",t0", label, result), EConvertError);
}

// --- fCheck -------------------------------------------------------------------

class FCheckTest : public CheckFixture {
 protected:
  // The clock is frozen, and the schedule covers every second of every day with holidays off, so
  // only a test's own attributes can put it out of schedule.
  FCheckTest() : clock(StrToDateTime("2024-12-18 12:00")), scoped(clock) {
    form.RunStart = StrToTime("00:00:00");
    form.RunStop = StrToTime("23:59:59");
    form.RunDays = "1-7";
    form.RunHolidays = "false";
    form.RunTime = clock.Now();
  }

  // A check routine that grades a fixed value as every real one does.
  TCheckRoutine Grading(uint32_t value) {
    // The routine counts its calls and keeps the label it was given, then builds its line from the
    // form's limits and pre-test verdict, so the line shows what fCheck set up.
    return
        [this, value](TCheckRun& f, pugi::xml_node, const std::string& label, std::string& result) {
          ++calls;
          seenLabel = label;
          result = ResultColor(f, f.LimitYellow, f.LimitRed, value, f.PreTestPassed) +
                   UpperCase(label + std::to_string(value) + LimitsSuffix(f));
        };
  }

  // fCheck is given only the prefix "TOTAL FILE(S)"; the routine sees it joined to the Test's
  // Description.
  std::string Run(const std::string& xml, uint32_t value) {
    std::string result;
    fCheck(form, Parse(xml), "TOTAL FILE(S)", Grading(value), result);
    return result;
  }

  platform::FakeClock clock;
  platform::ScopedClock scoped;
  int calls = 0;
  std::string seenLabel;
};

// fCheck logs at level 200 once before the routine and once after it, with the final line.
TEST_F(FCheckTest, CallsTheRoutineWithLabelAndLimitsAndLogs) {
  ScopedRecorder rec;
  const std::string line =
      Run(R"(<Test Description="Logs"><LimitYellow>10</LimitYellow><LimitRed>20</LimitRed></Test>)",
          12);
  EXPECT_EQ(line, "&yellow TOTAL FILE(S): LOGS: 12 LIMITS: Y[10] R[20]");
  EXPECT_EQ(seenLabel, " TOTAL FILE(S): Logs: ");
  EXPECT_EQ(rec->AtLevel(200),
            (std::vector<std::string>{"fCheck: Begin", "fCheck: End => " + line}));
}

// A limit that is missing, empty, unreadable or outside the signed 32-bit range sets both limits
// to 0, not just the bad one; -1 is kept as 0xFFFFFFFF and printed back as -1.
TEST_F(FCheckTest, LimitsReadAsAPairOfSigned32BitNumbers) {
  struct Case {
    const char* limits;
    uint32_t yellow, red;
    const char* suffix;
  };
  const Case cases[] = {
      {"<LimitYellow>abc</LimitYellow><LimitRed>20</LimitRed>", 0, 0, "Y[0] R[0]"},
      {"<LimitRed>20</LimitRed>", 0, 0, "Y[0] R[0]"},
      {"<LimitYellow>10</LimitYellow><LimitRed></LimitRed>", 0, 0, "Y[0] R[0]"},
      {"<LimitYellow>10</LimitYellow><LimitRed>-1</LimitRed>", 10, 0xFFFFFFFFu, "Y[10] R[-1]"},
      {"<LimitYellow>10</LimitYellow><LimitRed>4294967296</LimitRed>", 0, 0, "Y[0] R[0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limits);
    const std::string line =
        Run(std::string(R"(<Test Description="d">)") + c.limits + "</Test>", 0);
    EXPECT_EQ(form.LimitYellow, c.yellow);
    EXPECT_EQ(form.LimitRed, c.red);
    EXPECT_NE(line.find(c.suffix), std::string::npos) << line;
  }
  // Both limits 0: a measured 0 is red.
  EXPECT_EQ(Run(R"(<Test Description="d"><LimitYellow>x</LimitYellow></Test>)", 0),
            "&red TOTAL FILE(S): D: 0 LIMITS: Y[0] R[0]");
}

// A failed pre-test leaves the blue line from CheckPreTests and never calls the routine;
// ForceGreen stays off without the attribute.
TEST_F(FCheckTest, FailedPreTestSkipsTheRoutineUnlessForcedGreen) {
  form.ListBoxValidation.Add("PARTAGE=False");
  const std::string limits = "<LimitYellow>10</LimitYellow><LimitRed>20</LimitRed>";
  EXPECT_EQ(Run(R"(<Test Description="Logs">)" + limits +
                    "<CheckTestValidation>PARTAGE</CheckTestValidation></Test>",
                25),
            "&blue TOTAL FILE(S): LOGS: >> PRÉ-TEST PARTAGE A ECHOUÉ. TEST NON EXÉCUTÉ.");
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(form.PreTestPassed);
  EXPECT_FALSE(form.ForceGreen);

  // The attribute's mere presence forces, whatever its value.
  const std::string forced = R"(<Test Description="Logs">)" + limits +
                             R"(<CheckTestValidation ForceGreenStatus="false">PARTAGE)"
                             "</CheckTestValidation></Test>";
  // When the test is forced and the value grades red (25 is at or past 20), the line takes the
  // forced prefix; when it grades green (5), the line stays plain green.
  EXPECT_EQ(Run(forced, 25),
            "&green [TEST ECHOUE: FORCE VERT] TOTAL FILE(S): LOGS: 25 LIMITS: Y[10] R[20]");
  EXPECT_EQ(Run(forced, 5), "&green TOTAL FILE(S): LOGS: 5 LIMITS: Y[10] R[20]");
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(form.ForceGreen);

  // Passed pre-tests: forcing changes nothing.
  form.ListBoxValidation.SetValue("PARTAGE", "True");
  // With the pre-test passed, 25 is graded red as usual, even though the attribute is still there.
  EXPECT_EQ(Run(forced, 25), "&red TOTAL FILE(S): LOGS: 25 LIMITS: Y[10] R[20]");
}

// runstart and runstop on the Test override the form's all-day schedule, and noon falls outside
// 10:00 to 11:00, so the routine is skipped and both times are shown in full.
TEST_F(FCheckTest, OutOfScheduleGivesTheBlueScheduleLine) {
  const std::string line = Run(R"(<Test Description="Logs" runstart="10:00" runstop="11:00">)"
                               "<CheckTestValidation>absent</CheckTestValidation></Test>",
                               1);
  EXPECT_EQ(line, "&blue TOTAL FILE(S): LOGS:  >>TESTÉ ENTRE 10:00:00 ET 11:00:00");
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(form.PreTestPassed);  // pre-tests are evaluated all the same
}

// An exception from the routine is not caught by fCheck, so the End message is never logged.
TEST_F(FCheckTest, RoutineErrorsPassThroughWithoutTheEndMessage) {
  ScopedRecorder rec;
  std::string result;
  const TCheckRoutine failing = [](TCheckRun&, pugi::xml_node, const std::string&, std::string&) {
    throw EConvertError("'x' illisible");
  };
  EXPECT_THROW(fCheck(form, Parse(R"(<Test Description="d"/>)"), "L", failing, result),
               EConvertError);
  EXPECT_EQ(rec->AtLevel(200), std::vector<std::string>{"fCheck: Begin"});
  // A bad schedule setting is an error of the test as well.
  EXPECT_THROW(Run(R"(<Test Description="d" rundays="x-5"/>)", 1), EConvertError);
}

// --- AddPerfData and the unsupported type ----------------------------------------

TEST_F(CheckFixture, AddPerfDataNeedsAnExtension) {
  struct Case {
    const char* perf;   // nullptr: no attribute
    const char* entry;  // nullptr: no entry, one level-5 message
  };
  // A path with no dot in its last part gets no entry: in "C:\dir.d\file" the dot belongs to a
  // directory, and in "a.b:c" the colon ends the part holding the dot; a final dot on its own
  // counts.
  const Case cases[] = {
      {nullptr, nullptr},  {"disque.rrd", "disque.rrd=42"}, {"fichier.", "fichier.=42"},
      {"disque", nullptr}, {"C:\\dir.d\\file", nullptr},    {"a.b:c", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perf ? c.perf : "(none)");
    ScopedRecorder rec;
    form.ListBoxPerfData.Clear();
    pugi::xml_document d;
    pugi::xml_node test = d.append_child("Test");
    test.append_attribute("Description") = "Logs";
    if (c.perf) test.append_attribute("PerfData") = c.perf;
    AddPerfData(form, test, "42");
    // An entry is the PerfData file name, then "=", then the value.
    if (c.entry) {
      ASSERT_EQ(form.ListBoxPerfData.Count(), 1u);
      EXPECT_EQ(form.ListBoxPerfData[0], c.entry);
      EXPECT_TRUE(rec->Lines.empty());
    } else {
      EXPECT_EQ(form.ListBoxPerfData.Count(), 0u);
      // A missing attribute gives no message; a present one without an extension logs the
      // description joined directly to the message text.
      const std::vector<std::string> expected =
          c.perf ? std::vector<std::string>{std::string("AddPerfData incorrect: LogsPas "
                                                        "d'extension au fichier de l'attribut "
                                                        "PERFDATA: ") +
                                            c.perf}
                 : std::vector<std::string>{};
      EXPECT_EQ(rec->AtLevel(5), expected);
    }
  }
}

// The line shows the type attribute and the upper-cased description, with the version text in
// parentheses, which stay empty until the form has a version.
TEST_F(CheckFixture, UnsupportedTypeLine) {
  std::string result;
  const pugi::xml_node test = Parse(R"(<Test Description="Vérif" type="99"/>)");
  UnsupportedTypeResult(form, test, result);  // no version in that executable
  EXPECT_EQ(result,
            "&red COMMAND TYPE: 99 - VÉRIF: TYPE NON SUPPORTÉ DANS LA VERSION KORVANE.EXE() "
            "CHEZ LE CLIENT");
  // Once it is set, the version text appears inside the parentheses as given.
  form.SetVersionText("1.0.0.1");
  UnsupportedTypeResult(form, test, result);
  EXPECT_EQ(result,
            "&red COMMAND TYPE: 99 - VÉRIF: TYPE NON SUPPORTÉ DANS LA VERSION "
            "KORVANE.EXE(1.0.0.1) CHEZ LE CLIENT");
}

}  // namespace
}  // namespace korvane

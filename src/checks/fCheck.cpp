/*
 * Runs one configured test. The limits, the outcome of the pre-tests checked against earlier
 * results in run.ListBoxValidation, and ForceGreen are stored on the run. The schedule then
 * decides whether the routine is called. Routines grade through GradedLine and ResultColor, which
 * read those run fields, so fCheck must set them before the routine runs.
 */
#include "checks/fCheck.h"

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "checks/CheckHelpers.h"
#include "checks/CheckRun.h"
#include "config/CheckConfig.h"
#include "config/Scheduling.h"
#include "logging/uApplicationLogger.h"

namespace korvane {

namespace {

// More names than this is not a list the configuration format supports.
constexpr size_t kMaxPreTests = 256;

// Both limits or neither: a half-read pair would grade against a threshold
// nobody wrote.
void ReadLimits(TCheckRun& run, pugi::xml_node test) {
  int32_t yellow = 0, red = 0;
  // The second value is read only if the first parses; LimitYellow 10 with LimitRed missing gives
  // 0 and 0.
  if (!TryStrToInt(ChildText(test, "LimitYellow"), yellow) ||
      !TryStrToInt(ChildText(test, "LimitRed"), red))
    yellow = red = 0;
  run.LimitYellow = static_cast<uint32_t>(yellow);
  run.LimitRed = static_cast<uint32_t>(red);
}

}  // namespace

void fCheck(TCheckRun& run, pugi::xml_node test, const std::string& TypeLabel,
            const TCheckRoutine& routine, std::string& Result) {
  Log("fCheck: Begin", LogLevel::Trace);
  const std::string TestLabel =
      " " + TypeLabel + ": " + RequiredAttribute(test, "Description") + ": ";
  ReadLimits(run, test);
  const pugi::xml_node validation = test.child("CheckTestValidation");
  // Pre-tests are checked even for an unscheduled test, whose schedule line then replaces what
  // they wrote.
  run.PreTestPassed = CheckPreTests(run, validation.text().get(), TestLabel, Result);
  // Presence alone forces green: any value, even "false", counts, since a pugixml attribute
  // converts to true whenever it exists.
  run.ForceGreen = static_cast<bool>(validation.attribute("ForceGreenStatus"));
  if (!IsTestScheduled(run, test))
    Result = "&blue" + UpperCase(TestLabel + " >>" + run.ScheduleNote);
  else if (run.PreTestPassed || run.ForceGreen)
    routine(run, test, TestLabel, Result);
  Log("fCheck: End => " + Result, LogLevel::Trace);
}

bool CheckPreTests(TCheckRun& run, const std::string& validation, const std::string& TestLabel,
                   std::string& Result) {
  if (validation.empty()) return true;
  const std::vector<std::string> names = SplitPreTestNames(validation);
  // Names past the limit would be skipped without a word, and a test could run
  // although one of its pre-tests failed: refuse the list instead.
  if (names.size() > kMaxPreTests)
    throw EConvertError("CheckTestValidation: " + std::to_string(names.size()) +
                        " pré-tests, au plus " + std::to_string(kMaxPreTests));
  for (const std::string& name : names) {
    const int i = run.ListBoxValidation.IndexOfName(name);
    if (i < 0) {
      Result =
          "&red" + UpperCase(TestLabel + " PRÉ-TEST " + name + " NON TROUVÉ. TEST NON EXÉCUTÉ.");
      return false;
    }
    // The value must be exactly "True", letter case included; the first missing or failing name
    // ends the check.
    if (TStringList::ValueOf(run.ListBoxValidation[static_cast<size_t>(i)]) != "True") {
      Result =
          "&blue" + UpperCase(TestLabel + ">> PRÉ-TEST " + name + " A ECHOUÉ. TEST NON EXÉCUTÉ.");
      return false;
    }
  }
  return true;
}

std::string ResultColor(const TCheckRun& run, uint32_t LimitYellow, uint32_t LimitRed,
                        uint32_t value, bool PreTestPassed) {
  std::string colour;
  // With yellow 10 and red 20: 10 is green, 15 yellow, 20 red. With yellow 20 and red 10: 25 is
  // green, 15 yellow, 10 red. With both at 10: above 10 is green, the rest red.
  if (LimitYellow < LimitRed)  // higher values are worse
    colour = value <= LimitYellow ? "&green" : value < LimitRed ? "&yellow" : "&red";
  else  // lower values are worse; equal limits leave no yellow
    colour = value > LimitYellow ? "&green" : value > LimitRed ? "&yellow" : "&red";
  // Only a yellow or red result of a test run despite failed pre-tests is replaced; a green one
  // stays green.
  if (run.ForceGreen && !PreTestPassed && colour != "&green")
    return "&green [TEST ECHOUE: FORCE VERT]";
  return colour;
}

std::string GradedLine(const TCheckRun& run, uint32_t value, const std::string& body) {
  return ResultColor(run, run.LimitYellow, run.LimitRed, value, run.PreTestPassed) +
         UpperCase(body + LimitsSuffix(run));
}

void AddPerfData(TCheckRun& run, pugi::xml_node test, const std::string& value) {
  const pugi::xml_attribute perf = test.attribute("PerfData");
  if (!perf) return;
  const std::string name = perf.value();
  const size_t dot = name.rfind('.');
  std::string extension;
  // The dot must follow every '\' and ':', so c:\perf\disk.csv gives ".csv", while c:\perf.d\disk
  // has none and is only logged.
  if (dot != std::string::npos && name.find_first_of("\\:", dot) == std::string::npos)
    extension = Trim(std::string_view(name).substr(dot));
  if (extension.empty()) {
    Log("AddPerfData incorrect: " + std::string(test.attribute("Description").value()) +
            "Pas d'extension au fichier de l'attribut PERFDATA: " + name,
        LogLevel::Error);
    return;
  }
  run.ListBoxPerfData.Add(name + "=" + value);
}

void UnsupportedTypeResult(const TCheckRun& run, pugi::xml_node test, std::string& Result) {
  Result = "&red" + UpperCase(" Command type: " + std::string(test.attribute("type").value()) +
                              " - " + test.attribute("Description").value() + ": " +
                              "Type non supporté dans la version Korvane.exe(" + run.VersionText() +
                              ") chez le client");
}

}  // namespace korvane

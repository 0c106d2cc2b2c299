// The test execution step: the run-interval gate, dispatch by type, and the one
// result line every test leaves in the group.
#include <string>

#include "app/Korvane01.h"
#include "base/Convert.h"
#include "base/Exceptions.h"
#include "checks/CheckTable.h"
#include "checks/fCheck.h"
#include "config/CheckConfig.h"
#include "logging/uApplicationLogger.h"

namespace korvane {
namespace {

// A blue line (not run: schedule or pre-test) shows the last real result before
// its reason, and does not replace that last result.
std::string RecallBehindBlueLine(const std::string& last, std::string line) {
  if (!last.empty()) {
    const size_t reason = line.find(">>");
    if (reason != std::string::npos) line.erase(5, reason - 5);
  }
  return last + " " + line;
}

}  // namespace

bool TFormKorvane::FaireTest(pugi::xml_node test) {
  // A test without Description cannot be named in any line: the run stops.
  const std::string description = RequiredAttribute(test, "Description");
  Log("FaireTest(" + description + ")", LogLevel::Detail);
  bool ran = false;
  try {
    int32_t interval = StrToInt(AttributeOrDefault(test, "runeach", "5"));
    if (!AttributeOrDefault(test, "runat", RunAt).empty()) interval = 1;
    if (interval == 0) throw EDivByZero("Division par zéro (runeach=0)");

    std::string line;
    if (MinuteOfDay(RunTime) / interval == MinuteOfDay(PreviousRunTime) / interval) {
      Log("--Dernier test trop récent (RunEach=" + std::to_string(interval) + ")",
          LogLevel::Detail);
      line = LastResults.Value(description);
    } else {
      Log("On effectue le test", LogLevel::Detail);
      ran = true;
      const int32_t type = StrToInt(RequiredAttribute(test, "type"));
      if (const CheckEntry* entry = FindCheck(type))
        fCheck(*this, test, entry->TypeLabel, entry->Routine, line);
      else
        UnsupportedTypeResult(*this, test, line);

      if (line.compare(0, 5, "&blue") == 0) {
        Log("--Hors des heures d'exécution", LogLevel::Detail);
        line = RecallBehindBlueLine(LastResults.Value(description), line);
        ran = false;
      } else {
        LastResults.SetValue(description, line + " (" + TimeToStr(RunTime) + ")");
      }
      if (const pugi::xml_attribute v = test.attribute("ResultatPourValidation"))
        ListBoxValidation.SetValue(v.value(),
                                   line.find("&green") != std::string::npos ? "True" : "False");
    }
    ListBoxReturn.Add(line);
  } catch (const std::exception& e) {
    const std::string line =
        "&red Erreur commande: " + description + " -> " + ErrorKind(e) + ":" + e.what();
    ListBoxReturn.Add(line);
    Log(line, LogLevel::Error);
  }
  return ran;
}

}  // namespace korvane

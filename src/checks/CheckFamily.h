// What a check family brings to the dispatch table (checks/CheckTable.cpp):
// the test types it measures, each with its label and routine, and the
// reading of the station's settings it needs. A family keeps its state in
// the run's FamilyStates; nothing outside its folder names that state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "checks/fCheck.h"

namespace korvane {

class TIniFile;

// What a check reads from its Test element and would fail on, so that a
// configuration can be checked without running it: a child element it cannot
// do without, or a number (the text of a child element, or an attribute of
// one) that must read as one.
struct TElementRule {
  enum class TKind {
    Required,          // the element's text, absent or empty: the test fails
    Integer,           // the element's text as a whole number, absent included
    OptionalInteger,   // as Integer, when the text is not empty
    IntegerAttribute,  // `Attribute` of the element, when present
  };
  const char* Element;
  TKind Kind;
  const char* Attribute = nullptr;
};

// Reads `test` as the check would by `rule`: raises what the check would.
void ReadElement(pugi::xml_node test, const TElementRule& rule);

// The label handed to fCheck, the check routine that measures, and what the
// routine reads.
struct CheckEntry {
  std::string TypeLabel;
  TCheckRoutine Routine;
  std::vector<TElementRule> Elements = {};
};

struct TCheckFamily {
  std::vector<std::pair<int32_t, CheckEntry>> Types;
  // Reads the family's settings from the station's settings file into its
  // state in `run`; empty when the family has none.
  std::function<void(TCheckRun& run, const TIniFile& ini)> ReadSettings;
};

}  // namespace korvane

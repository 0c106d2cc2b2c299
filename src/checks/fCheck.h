// The evaluation common to every test: limits, pre-tests, schedule, the check
// routine of the test's type, and the helpers every check routine grades with.
#pragma once

#include <cstdint>
#include <functional>
#include <pugixml.hpp>
#include <string>

namespace korvane {

struct TCheckRun;

// A check routine measures one test and writes its result line.
using TCheckRoutine = std::function<void(TCheckRun& run, pugi::xml_node test,
                                         const std::string& TestLabel, std::string& Result)>;

void fCheck(TCheckRun& run, pugi::xml_node test, const std::string& TypeLabel,
            const TCheckRoutine& routine, std::string& Result);

// True when the test may run; otherwise the result line has been written.
// `validation` is the text of the CheckTestValidation element (empty when none).
bool CheckPreTests(TCheckRun& run, const std::string& validation, const std::string& TestLabel,
                   std::string& Result);

// The colour marker for a measured value ("&green", ..., or the forced-green marker).
std::string ResultColor(const TCheckRun& run, uint32_t LimitYellow, uint32_t LimitRed,
                        uint32_t value, bool PreTestPassed);

// The result line of a graded measure: the colour of `value` against the
// run's limits (ResultColor), then `body` and the limits, in capitals.
std::string GradedLine(const TCheckRun& run, uint32_t value, const std::string& body);

void AddPerfData(TCheckRun& run, pugi::xml_node test, const std::string& value);

void UnsupportedTypeResult(const TCheckRun& run, pugi::xml_node test, std::string& Result);

}  // namespace korvane

// What a check routine works on: the run state, the two lists that checks
// fill (pre-test results and performance entries), the version that goes into
// error lines, the hook that lets a window breathe while a check waits, and
// the states the check families keep between tests.
#pragma once

#include <functional>
#include <string>

#include "base/StringList.h"
#include "checks/FamilyStates.h"
#include "config/RunState.h"

namespace korvane {

struct TCheckRun : TRunState {
  TStringList ListBoxValidation;  // name=True/False entries for pre-tests
  TStringList ListBoxPerfData;    // name=value performance entries
  // Lets the window handle its events while a check waits on an outside tool;
  // empty without a window.
  std::function<void()> ProcessMessages;
  // Each check family's own state (its settings, connections, buffers),
  // reached through the family's accessor, such as DatabaseState().
  TFamilyStates FamilyStates;

  // The executable's four-part version text, read from the file once.
  const std::string& VersionText() const { return versionText_; }
  void SetVersionText(std::string v) { versionText_ = std::move(v); }

 private:
  std::string versionText_;
};

}  // namespace korvane

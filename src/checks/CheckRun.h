// What a check routine works on: the run state, the two lists that checks
// fill (pre-test results and performance entries), the version that goes into
// error lines, and the hook that lets a window breathe while a check waits.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/StringList.h"
#include "checks/Memo.h"
#include "checks/database/DatabaseSettings.h"
#include "config/RunState.h"

namespace korvane {

struct TDatabaseSession;

struct TCheckRun : TRunState {
  TStringList ListBoxValidation;  // name=True/False entries for pre-tests
  TStringList ListBoxPerfData;    // name=value performance entries
  // Lets the window handle its events while a check waits on an outside tool;
  // empty without a window.
  std::function<void()> ProcessMessages;
  // The credentials of the database checks (checks/database/DatabaseSettings.h).
  TDatabaseSettings DatabaseSettings;
  // The database connection of the database checks, made by the first one.
  std::shared_ptr<TDatabaseSession> Database;
  // The hidden text buffer that holds the last captured output of an outside
  // tool (checks/CommandOutput.h).
  TMemo MemoScreen;

  // The executable's four-part version text, read from the file once.
  const std::string& VersionText() const { return versionText_; }
  void SetVersionText(std::string v) { versionText_ = std::move(v); }

 private:
  std::string versionText_;
};

}  // namespace korvane

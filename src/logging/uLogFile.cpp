/*
 * Shared file helpers of the file and memory loggers, plus the per-load start record: a
 * TLogFileStartScope makes its TLogFileStarts the active one, LogFileStartDue consults it while
 * loggers are built, and the end of the scope moves the names of that load into the earlier list.
 */
#include "logging/uLogFile.h"

#include "base/Win1252.h"
#include "platform/FileSystem.h"
#include "platform/SystemText.h"
#include "support/Application.h"
#include "support/Global_File.h"

namespace korvane {

std::string ParamValue(const TStringList& Params, int Index) {
  // An index past the end also gives empty text.
  if (Index < 0 || static_cast<size_t>(Index) >= Params.Count()) return std::string();
  return std::string(TStringList::ValueOf(Params[static_cast<size_t>(Index)]));
}

std::string AbsoluteLogFileName(const std::string& Name) {
  return GlobalFile().GetAbsoluteFileName(Name, ApplicationExeDir());
}

void ResetLogFile(const std::string& FileName, bool Append) {
  if (Append && platform::FileExists(FileName))
    platform::AppendFile(FileName, std::string_view());
  else
    platform::WriteFile(FileName, std::string_view());
}

void AppendLogText(const std::string& FileName, const std::string& Text) {
  platform::AppendFile(FileName, platform::ToSystemCodePage(Text));
}

void SwitchLogFile(const std::string& Name, std::string& CurrentFileName, bool Append,
                   std::mutex* lock) {
  // The name is checked before and after resolving, so an unchanged name, relative or absolute,
  // never resets the file.
  if (SameText(Name, CurrentFileName)) return;
  const std::string absolute = AbsoluteLogFileName(Name);
  if (SameText(absolute, CurrentFileName)) return;
  CurrentFileName = absolute;
  try {
    std::unique_lock<std::mutex> guard;
    if (lock) guard = std::unique_lock<std::mutex>(*lock);
    ResetLogFile(absolute, Append);
  } catch (...) {
    // An empty name makes the file logger's WriteLine raise and the memory logger's Dump write
    // nothing.
    CurrentFileName.clear();
    throw;
  }
}

namespace {

TLogFileStarts* activeStarts = nullptr;  // the load under way, if any

}  // namespace

bool TLogFileStarts::Due(const std::string& absoluteName) {
  // A name from an earlier load is never redone; a name already seen in this load stays due, so
  // two loggers on one file both set it up.
  for (const std::string& done : earlier_)
    if (SameText(done, absoluteName)) return false;
  for (const std::string& done : current_)
    if (SameText(done, absoluteName)) return true;
  current_.push_back(absoluteName);
  return true;
}

void TLogFileStarts::EndLoad() {
  earlier_.insert(earlier_.end(), current_.begin(), current_.end());
  current_.clear();
}

TLogFileStartScope::TLogFileStartScope(TLogFileStarts& starts) : previous_(activeStarts) {
  activeStarts = &starts;
}

TLogFileStartScope::~TLogFileStartScope() {
  activeStarts->EndLoad();
  activeStarts = previous_;
}

bool LogFileStartDue(const std::string& Name) {
  // Outside a load, or with no name, the start work always runs.
  if (activeStarts == nullptr || Name.empty()) return true;
  std::string absolute;
  try {
    absolute = AbsoluteLogFileName(Name);
  } catch (const std::exception&) {
    return true;  // opening the file reports the name
  }
  return activeStarts->Due(absolute);
}

}  // namespace korvane

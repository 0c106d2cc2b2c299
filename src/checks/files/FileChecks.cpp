#include "checks/files/FileChecks.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "base/Convert.h"
#include "base/Win1252.h"
#include "checks/CheckHelpers.h"
#include "checks/CheckRun.h"
#include "checks/fCheck.h"
#include "checks/files/FileMask.h"
#include "config/CheckConfig.h"
#include "logging/uApplicationLogger.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "support/PathFlavour.h"

namespace korvane {

namespace {

// Visits the regular, visible files of the path's directory whose names match its
// mask; true when there was at least one. The mask is tested before anything
// else is read about an entry, so large directories stay cheap to scan.
bool ScanMatching(const std::string& path,
                  const std::function<void(const platform::DirEntry&)>& visit,
                  bool needAttributes = true) {
  const std::string dir = MaskDirectoryPart(path);
  // No directory means no place to look, not the process's current directory.
  if (dir.empty()) return false;
  const TFileMask mask(MaskNamePart(path));
  bool found = false;
  const bool opened = platform::ScanDirectory(
      dir, [&mask](std::string_view name) { return mask.Matches(name); },
      [&](const platform::DirEntry& e) {
        found = true;
        visit(e);
      },
      needAttributes);
  // A directory that cannot be opened has no matching file; the caller then
  // tells a missing directory from one that is there, as for an empty one.
  return opened && found;
}

// Called when nothing matched: a missing directory ends the check with its red
// line (false); an existing one is merely empty and measures 0 (true).
bool DirectoryIsThere(const std::string& check, const std::string& body, const std::string& path,
                      std::string& Result) {
  const std::string dir = MaskDirectoryPart(path);
  if (dir.empty() || !platform::DirectoryExists(dir)) {
    Result = "&red" + UpperCase(body + " Répertoire inexistant:" + dir);
    Log(check + ":Répertoire inexistant:" + dir, LogLevel::Error);
    return false;
  }
  Log(check + ":Répertoire vide:" + dir, LogLevel::Trace);
  return true;
}

// The bound "now minus the attribute's minutes", when the Path element has it.
// Held in whole milliseconds so that a file exactly at a bound is reliably left
// out, which day fractions cannot promise.
std::optional<int64_t> MinutesAgo(pugi::xml_node path, const char* attribute) {
  const pugi::xml_attribute a = path.attribute(attribute);
  if (!a) return std::nullopt;
  const int64_t minutes = StrToInt(a.value());
  return MilliSecondsOf(platform::Now()) - minutes * 60000;
}

// Whole minutes, an exact half going to the even neighbour; a file dated in the
// future is 0 minutes old.
uint32_t AgeInMinutes(TDateTime now, TDateTime modified) {
  const int64_t ms = MilliSecondsOf(now) - MilliSecondsOf(modified);
  if (ms <= 0) return 0;
  int64_t minutes = ms / 60000;
  const int64_t twice = 2 * (ms % 60000);
  if (twice > 60000 || (twice == 60000 && minutes % 2 == 1)) ++minutes;
  return static_cast<uint32_t>(std::min<int64_t>(minutes, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

void fCheck_Nb_Files_Folder(TCheckRun& run, pugi::xml_node test, const std::string&,
                            std::string& Result) {
  const std::string description = RequiredAttribute(test, "Description");
  const std::string path = RequiredChildText(test, "Path");
  const pugi::xml_node pathElement = test.child("Path");
  const std::optional<int64_t> newest = MinutesAgo(pathElement, "MaxMinutesOlderThanNow");
  const std::optional<int64_t> oldest = MinutesAgo(pathElement, "MinMinutesOlderThanNow");
  const std::string body = " TOTAL FILE(S): " + description + "->" + path + ":";
  Log("fCheck_Nb_Files_Folder: Begin", LogLevel::Trace);
  Log("fCheck_Nb_Files_Folder: " + path, LogLevel::Trace);

  uint32_t count = 0;
  const bool found = ScanMatching(
      path,
      [&](const platform::DirEntry& e) {
        if (!newest && !oldest) {
          ++count;
          return;
        }
        const int64_t modified = MilliSecondsOf(e.ModifiedLocal());
        if ((!oldest || modified > *oldest) && (!newest || modified < *newest)) ++count;
      },
      /*needAttributes=*/newest || oldest);  // a plain count needs no file dates
  if (!found && !DirectoryIsThere("fCheck_Nb_Files_Folder", body, path, Result)) return;

  Result = GradedLine(run, count, body + "  " + std::to_string(count));
  AddPerfData(run, test, std::to_string(count));
  Log("fCheck_Nb_Files_Folder:NbFichiers=" + std::to_string(count), LogLevel::Trace);
  Log("fCheck_Nb_Files_Folder: End", LogLevel::Trace);
}

void fCheck_File_Size(TCheckRun& run, pugi::xml_node test, const std::string&,
                      std::string& Result) {
  const std::string path = RequiredChildText(test, "Path");
  const std::string body = " FILE(S) SIZE: " + path + ":";
  Log("fCheck_File_Size: " + path, LogLevel::Trace);

  // Carried wide so that directories past 4 GB add up; the graded value is held
  // at the largest 32-bit number rather than wrapping round to a small one.
  uint64_t total = 0;
  const bool found = ScanMatching(path, [&total](const platform::DirEntry& e) { total += e.Size; });
  if (!found && !DirectoryIsThere("fCheck_File_Size", body, path, Result)) return;

  const auto value =
      static_cast<uint32_t>(std::min<uint64_t>(total / 1000, std::numeric_limits<uint32_t>::max()));
  Result = GradedLine(run, value, body + " " + std::to_string(value) + " KO");
  AddPerfData(run, test, std::to_string(value));
}

void fCheck_File_Date_Time(TCheckRun& run, pugi::xml_node test, const std::string& TestLabel,
                           std::string& Result) {
  const std::string filename = RequiredChildText(test, "Filename");
  // Read before looking at the file: a bad setting is an error even while the file exists.
  const int32_t notFoundIsError = StrToInt(ChildText(test, "FileNotFoundIsError"));
  RequiredAttribute(test, "Description");
  Log("fCheck_File_Date_Time: Begin", LogLevel::Trace);
  Log("fCheck_File_Date_Time: " + filename, LogLevel::Trace);

  TDateTime modified;
  if (platform::FileExists(filename) && platform::GetFileDate(filename, modified)) {
    const uint32_t age = AgeInMinutes(platform::Now(), modified);
    Result = GradedLine(run, age, TestLabel + filename + ": " + std::to_string(age) + " minutes");
  } else {
    Result = (notFoundIsError != 0 ? "&red" : "&clear") +
             UpperCase(TestLabel + filename + ": Fichier introuvable.");
  }
  Log("fCheck_File_Date_Time: End", LogLevel::Trace);
}

TCheckFamily FileFamily() {
  using TKind = TElementRule::TKind;
  const TElementRule path{"Path", TKind::Required};
  return {{
              {10,
               {"TOTAL FILE(S)",
                fCheck_Nb_Files_Folder,
                {path,
                 {"Path", TKind::IntegerAttribute, "MaxMinutesOlderThanNow"},
                 {"Path", TKind::IntegerAttribute, "MinMinutesOlderThanNow"}}}},
              {15,
               {"FILE DATE TIME DELAY",
                fCheck_File_Date_Time,
                {{"Filename", TKind::Required}, {"FileNotFoundIsError", TKind::Integer}}}},
              {20, {"FILE(S) SIZE", fCheck_File_Size, {path}}},
          },
          {}};
}

}  // namespace korvane

// The file-name services of the logging framework: resolving a configured file
// name against a base directory, and expanding the placeholders of a file name
// template (station, dates, executable name, command-line values) together with
// the moment the expansion will change, so that a logger knows when to move to
// a new file.
#pragma once

#include <string>

#include "base/DateTime.h"

namespace korvane {

// The NextChange of an expansion that never changes.
constexpr double kNeverChanges = 4294967295.0;

class TGlobalFile {
 public:
  // The platform's path flavour; raises "Erreur GetAbsoluteFileName(...)".
  std::string GetAbsoluteFileName(const std::string& FileName, const std::string& BaseDir) const;

  // Expands Mask at the clock's current time. Raises
  // "FileLogger : Masque de fichier invalide "Mask"" for an unknown placeholder,
  // a lone "?" or a closing "?" more than 300 characters after its opening one.
  std::string ExpandFileMask(const std::string& Mask, TDateTime& NextChange) const;
  // TimeDependent: the expansion changes with time (NextChange is not "never").
  std::string ExpandFileMask(const std::string& Mask, bool& TimeDependent) const;
  std::string ExpandFileMask(const std::string& Mask) const;
  // The same at a given moment, for callers that already read the clock.
  std::string ExpandFileMaskAt(const std::string& Mask, TDateTime Now, TDateTime& NextChange) const;

  // Now formatted with Pattern; NextChange moves to when that text next changes,
  // judged by the smallest unit the pattern names.
  static std::string FormatDatePart(const std::string& Pattern, TDateTime Now,
                                    TDateTime& NextChange);
};

// The single TGlobalFile, created on first use.
TGlobalFile& GlobalFile();

}  // namespace korvane

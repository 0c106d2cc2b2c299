/*
 * Expands file name templates and resolves configured file names for the logging framework.
 * ExpandFileMaskAt scans the mask for "?…?" placeholders and replaces each one through
 * PlaceholderValue. For date placeholders, FormatDatePart uses NextChangeOf to report the moment
 * the text will next differ. The other ExpandFileMask overloads read the clock and either reduce
 * that moment to a flag or drop it. GetAbsoluteFileName hands its work to the Windows or the POSIX
 * rules of PathFlavour, chosen by the platform separator, and GlobalFile gives the one shared
 * instance.
 */
#include "support/Global_File.h"

#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/SystemText.h"
#include "support/Application.h"
#include "support/Global_Computer.h"
#include "support/Global_Utils.h"
#include "support/PathFlavour.h"

namespace korvane {
namespace {

constexpr size_t kMaxPlaceholderLength = 300;  // from the opening "?" to the closing one
constexpr size_t kMaxTailLength = 400;         // text kept after each placeholder

[[noreturn]] void InvalidMask(const std::string& mask) {
  throw Exception("FileLogger : Masque de fichier invalide \"" + mask + "\"");
}

// Where a pattern's text changes next: the first letter found, in order from
// the smallest unit to the largest, decides.
TDateTime NextChangeOf(const std::string& pattern, TDateTime now, TDateTime current) {
  // Letters are looked for without regard to case, anywhere in the pattern.
  const std::string lower = LowerCase(pattern);
  const DateParts p = DecodeDateTime(now);
  const TDateTime day = DateOf(now);
  // The order decides: "yyyymmddhhnnss" holds an 's', so it changes one second after now, while
  // "yyyymmdd" finds nothing before 'd' and changes at the next midnight.
  for (char letter : std::string("zsnhdmy")) {
    if (lower.find(letter) == std::string::npos) continue;
    switch (letter) {
      case 'z':
        // The text is taken as already due to change.
        return now;
      case 's':
        return now + 1.0 / 86400.0;
      case 'n':
        // This is the start of the next minute: at 14:37:20 it gives 14:38:00.
        return day + EncodeTime(p.Hour, p.Minute, 0, 0).Value + OneMinute;
      case 'h':
        // This is the start of the next hour: at 14:37:20 it gives 15:00:00.
        return day + EncodeTime(p.Hour, 0, 0, 0).Value + 1.0 / 24.0;
      case 'd':
        return day + 1.0;
      case 'm':
        // December rolls over to the first of January of the following year.
        return p.Month == 12 ? EncodeDate(p.Year + 1, 1, 1) : EncodeDate(p.Year, p.Month + 1, 1);
      default:
        // Only 'y' can reach this case.
        return EncodeDate(p.Year + 1, 1, 1);
    }
  }
  // With no date letter the previous value stays, which for ExpandFileMaskAt is kNeverChanges.
  return current;
}

// The value of one placeholder, "?" included at both ends.
std::string PlaceholderValue(const std::string& token, const std::string& mask, TDateTime now,
                             TDateTime& nextChange) {
  if (token == "?STATION_NAME?") return StationName(true, true);
  if (token == "?DATE?") return TGlobalFile::FormatDatePart("yyyymmdd", now, nextChange);
  if (token == "?DATEHEURE?") return TGlobalFile::FormatDatePart("yyyymmddhhnnss", now, nextChange);
  if (token == "?EXENAME?") return RemoveExtension(ExtractFileName(ApplicationExeName()));
  // "?FORMATDATE" is 11 characters and the closing "?" is one more, so "?FORMATDATEyyyymm?" gives
  // the pattern "yyyymm".
  if (token.rfind("?FORMATDATE", 0) == 0)
    return TGlobalFile::FormatDatePart(token.substr(11, token.size() - 12), now, nextChange);
  // "?PARAMSTR=" is 10 characters, so "?PARAMSTR=SITE?" reads the SITE argument, which is empty
  // text when absent.
  if (token.rfind("?PARAMSTR=", 0) == 0) return GetParamValue(token.substr(10, token.size() - 11));
  // InvalidMask never returns, so every path here ends in a return or a throw.
  InvalidMask(mask);
}

}  // namespace

std::string TGlobalFile::GetAbsoluteFileName(const std::string& FileName,
                                             const std::string& BaseDir) const {
  const std::string current = platform::CurrentDirectory();
  if (platform::kPathDelim == '\\') return GetAbsoluteFileNameWindows(FileName, BaseDir, current);
  return GetAbsoluteFileNamePosix(FileName, BaseDir, current);
}

std::string TGlobalFile::FormatDatePart(const std::string& Pattern, TDateTime Now,
                                        TDateTime& NextChange) {
  NextChange = NextChangeOf(Pattern, Now, NextChange);
  return FormatDateTime(Pattern, Now);
}

std::string TGlobalFile::ExpandFileMaskAt(const std::string& Mask, TDateTime Now,
                                          TDateTime& NextChange) const {
  // NextChange starts at never, and only a date placeholder moves it.
  NextChange = TDateTime(kNeverChanges);
  std::string result = Mask;
  size_t from = 0;
  for (;;) {
    const size_t open = result.find('?', from);
    if (open == std::string::npos) return result;
    const size_t close = result.find('?', open + 1);
    // A "?" without a partner, or one whose partner is too far away, makes the whole mask invalid.
    if (close == std::string::npos || close - open > kMaxPlaceholderLength) InvalidMask(Mask);
    const std::string value =
        PlaceholderValue(result.substr(open, close - open + 1), Mask, Now, NextChange);
    // Starting at close + 1 leaves the placeholder's own closing "?" out of the result.
    result = result.substr(0, open) + value + result.substr(close + 1, kMaxTailLength);
    // The search goes on after the value: a command-line value holding "?"
    // is text, not a placeholder to expand again (which could loop for ever).
    from = open + value.size();
  }
}

std::string TGlobalFile::ExpandFileMask(const std::string& Mask, TDateTime& NextChange) const {
  return ExpandFileMaskAt(Mask, platform::Now(), NextChange);
}

std::string TGlobalFile::ExpandFileMask(const std::string& Mask, bool& TimeDependent) const {
  TDateTime next;
  std::string name = ExpandFileMask(Mask, next);
  // Any NextChange below kNeverChanges means a date placeholder was met.
  TimeDependent = next.Value < kNeverChanges;
  return name;
}

std::string TGlobalFile::ExpandFileMask(const std::string& Mask) const {
  TDateTime next;
  return ExpandFileMask(Mask, next);
}

TGlobalFile& GlobalFile() {
  // This is a function-local static: it is built on the first call, and the language guards its
  // construction against concurrent first calls.
  static TGlobalFile instance;
  return instance;
}

}  // namespace korvane

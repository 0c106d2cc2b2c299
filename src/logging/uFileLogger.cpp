#include "logging/uFileLogger.h"

#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "logging/uLogFile.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "support/Global_File.h"

namespace korvane {

TFileLogger::TFileLogger(uint8_t niveauMax, int32_t logSpecifique, const TStringList& Params,
                         bool insertTime, std::string formatDateTime, bool insertNiveauLog)
    : TLogger(niveauMax, logSpecifique, Params, insertTime, std::move(formatDateTime),
              insertNiveauLog) {
  std::string name, renameName;
  for (size_t i = 0; i < Params.Count(); ++i) {
    const std::string_view key = TStringList::NameOf(Params[i]);
    const std::string value = ParamValue(Params, static_cast<int>(i));
    if (key == "RenameFileTo") {
      renameName = GlobalFile().ExpandFileMask(value);
    } else if (key == "DoAppend") {
      DoAppend = value != "False";
    } else if (key == "FileName") {
      FileMask = value;
      name = GlobalFile().ExpandFileMask(FileMask, NextChange);
    }
  }
  // The old log is put aside under the names as expanded, relative to the
  // current directory; a failure (target present) leaves the log to be
  // truncated or appended to as usual. A logger built again by a later load
  // of the configuration leaves the file it set up before as it is.
  const bool starting = LogFileStartDue(name);
  if (starting && !renameName.empty() && platform::FileExists(name))
    static_cast<void>(platform::RenameFile(name, renameName));
  SwitchLogFile(name, CurrentFileName, DoAppend || !starting, &Lock);
}

TFileLogger::~TFileLogger() = default;

void TFileLogger::OpenLogFile(const std::string& Name) {
  SwitchLogFile(Name, CurrentFileName, DoAppend, &Lock);
}

void TFileLogger::WriteLine(const std::string& Line) {
  if (Suspended) return;
  if (CurrentFileName.empty()) throw Exception("Le fichier n'a pas été assigné au FileLogger");
  const TDateTime now = LastTime;
  // Due at NextChange itself: a line stamped 00:00:00.000 belongs to the new day.
  if (now >= NextChange) OpenLogFile(GlobalFile().ExpandFileMaskAt(FileMask, now, NextChange));
  WriteToFile(Line + "\r\n");
}

void TFileLogger::WriteToFile(const std::string& text) {
  try {
    std::lock_guard<std::mutex> guard(Lock);
    AppendLogText(CurrentFileName, text);
    return;
  } catch (const EInOutError&) {
    // One more try with the file opened by name: a file deleted meanwhile is
    // created again; one that holds lines is appended to, never emptied.
  } catch (...) {
    Suspended = true;
    throw;
  }
  Suspended = true;
  {
    std::lock_guard<std::mutex> guard(Lock);
    AppendLogText(CurrentFileName, text);
  }
  Suspended = false;
}

}  // namespace korvane

#include "logging/uMemoryLogger.h"

#include <algorithm>
#include <cstdio>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Win1252.h"
#include "logging/uLogFile.h"
#include "support/Global_File.h"

namespace korvane {

TMemoryLogger::TMemoryLogger(uint8_t niveauMax, int32_t logSpecifique, const TStringList& Params,
                             bool insertTime, std::string formatDateTime, bool insertNiveauLog)
    : TLogger(niveauMax, logSpecifique, Params, insertTime, std::move(formatDateTime),
              insertNiveauLog) {
  std::string name;
  for (size_t i = 0; i < Params.Count(); ++i) {
    const std::string_view key = TStringList::NameOf(Params[i]);
    const std::string value = ParamValue(Params, static_cast<int>(i));
    if (key == "MaxLigne") {
      if (!TryStrToInt(value, MaxLigne))
        throw EConvertError("MemoryLogger : Paramètre MaxLigne doit être un entier");
    } else if (key == "FileName") {
      FileMask = value;
      name = GlobalFile().ExpandFileMask(FileMask, TimeDependent);
    } else if (key == "DoAppend") {
      DoAppend = value != "False";
    } else if (key == "DumpType") {
      DumpMode = value == "Buffer" ? TDumpMode::Buffer : TDumpMode::Ring;
    } else if (key == "NiveauDump") {
      NiveauDump = StrToInt(value);
    }
  }
  // Built again by a later load of the configuration: the file is kept.
  SwitchLogFile(name, CurrentFileName, DoAppend || !LogFileStartDue(name), nullptr);
}

TMemoryLogger::~TMemoryLogger() {
  if (DumpMode != TDumpMode::Buffer || Lines.empty()) return;
  try {
    Dump();
  } catch (const std::exception& e) {
    // Program exit: nobody is left to catch it.
    std::fprintf(stderr, "korvane: MemoryLogger %s: %s\n", CurrentFileName.c_str(), e.what());
  }
}

void TMemoryLogger::OpenLogFile(const std::string& Name) {
  SwitchLogFile(Name, CurrentFileName, DoAppend, nullptr);
}

void TMemoryLogger::WriteLine(const std::string& Line) {
  std::lock_guard<std::mutex> guard(Lock);
  Lines.push_back(Line);
  const long excess = static_cast<long>(Lines.size()) - MaxLigne;
  if (DumpMode == TDumpMode::Ring && excess > 0) {
    // A ring of fewer than one line would lose the very line that triggers it.
    const size_t keep = static_cast<size_t>(std::max(MaxLigne, 1));
    while (Lines.size() > keep) Lines.pop_front();
  }
  const bool due = DumpMode == TDumpMode::Buffer ? excess >= 0 : LastLevel <= NiveauDump;
  if (!due) return;
  // The buffer is emptied even when the block could not be written, so that a
  // file that stays unwritable cannot make memory grow without end.
  try {
    Dump();
  } catch (...) {
    Lines.clear();
    throw;
  }
  Lines.clear();
}

void TMemoryLogger::Dump() {
  if (CurrentFileName.empty()) return;
  if (TimeDependent) OpenLogFile(GlobalFile().ExpandFileMask(FileMask));
  std::string block;
  for (const auto& line : Lines) block += line + "\r\n";
  while (!block.empty() && static_cast<unsigned char>(block.back()) <= ' ') block.pop_back();
  block += "\r\n";
  try {
    AppendLogText(CurrentFileName, block);
  } catch (const EInOutError&) {
    AppendLogText(CurrentFileName, block);  // a second attempt, never emptying the file
  }
}

}  // namespace korvane

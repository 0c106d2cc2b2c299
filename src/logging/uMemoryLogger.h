// A log sink for high message rates: lines are collected in memory and written
// in blocks. In buffer mode the block is written each time MaxLigne lines are
// held (and at destruction); in ring mode only the last MaxLigne lines are kept
// and they are written when a message of level NiveauDump or lower arrives, so
// the file shows what led up to each important message.
#pragma once

#include <deque>
#include <mutex>
#include <string>

#include "logging/uLogger.h"

namespace korvane {

class TMemoryLogger : public TLogger {
 public:
  enum class TDumpMode { Buffer, Ring };

  // Params: FileName (template; none: blocks are dropped), DoAppend ("False"
  // empties the file at start and on a change of name, never on the retry of
  // a failed write), MaxLigne (integer),
  // DumpType ("Buffer", anything else is ring mode), NiveauDump (integer).
  TMemoryLogger(uint8_t NiveauMax, int32_t LogSpecifique, const TStringList& Params,
                bool InsertTime, std::string FormatDateTime, bool InsertNiveauLog);
  // In buffer mode the last partial block is written.
  ~TMemoryLogger() override;

  void OpenLogFile(const std::string& Name);
  // Appends the buffered lines to the file as one block.
  void Dump();

  std::deque<std::string> Lines;  // oldest first
  int32_t MaxLigne = 1024;
  bool DoAppend = true;
  std::string FileMask;
  bool TimeDependent = false;
  std::string CurrentFileName;  // absolute; empty when no file is configured
  TDumpMode DumpMode = TDumpMode::Buffer;
  int32_t NiveauDump = 0;

 protected:
  void WriteLine(const std::string& Line) override;

 private:
  std::mutex Lock;  // guards Lines in WriteLine
};

}  // namespace korvane

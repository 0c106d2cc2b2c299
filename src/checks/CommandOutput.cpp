#include "checks/CommandOutput.h"

#include "checks/CheckRun.h"

namespace korvane {

bool CaptureCommandOutput(TCheckRun& run, const std::string& commandLine, TMemo& buffer,
                          int killAfterMs) {
  platform::TCapturedTextDecoder decoder;
  platform::TCaptureOptions options;
  options.OnChunk = [&](std::string_view bytes) { buffer.Append(decoder.Decode(bytes)); };
  options.OnPoll = [&run] {
    if (run.ProcessMessages) run.ProcessMessages();
  };
  options.KillAfterMs = killAfterMs;
  platform::TCaptureOutcome outcome;
  if (!platform::RunAndCapture(commandLine, options, outcome)) return false;
  buffer.Append(decoder.Finish());
  return true;
}

}  // namespace korvane

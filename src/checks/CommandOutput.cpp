#include "checks/CommandOutput.h"

#include <functional>
#include <string_view>

#include "checks/CheckRun.h"

namespace korvane {

const char* const kCaptureCutMarker =
    "[Sortie tronquée : lignes suivantes ignorées, au plus 2000 lignes et 256 Kio]";

namespace {

// Appends text to the buffer as it comes, up to the bounds; the rest is
// dropped, and the marker line says so.
class TCappedAppend {
 public:
  explicit TCappedAppend(TMemo& memo) : memo_(memo) {}

  void Add(std::string_view text) {
    std::string kept;
    for (const char c : text)
      if (Keep(c)) kept += c;
    memo_.Append(kept);
  }

  bool Full() const { return dropped_; }

  void Finish() {
    if (!dropped_) return;
    // The marker on a line of its own, after a line cut by the byte bound too.
    const std::string& t = memo_.Text();
    if (!t.empty() && t.back() != '\n' && t.back() != '\r') memo_.Append("\r\n");
    memo_.Append(kCaptureCutMarker);
    memo_.Append("\r\n");
  }

 private:
  bool Keep(char c) {
    if (dropped_) return false;
    const bool lfOfCrLf = c == '\n' && cr_;
    cr_ = c == '\r';
    if (atLineStart_ && !lfOfCrLf) {
      if (lines_ == kCaptureMaxLines) return Drop();
      ++lines_;
      atLineStart_ = false;
    }
    if (bytes_ == kCaptureMaxBytes) return Drop();
    ++bytes_;
    if (c == '\n' || c == '\r') atLineStart_ = true;
    return true;
  }

  bool Drop() {
    dropped_ = true;
    return false;
  }

  TMemo& memo_;
  size_t lines_ = 0, bytes_ = 0;
  bool atLineStart_ = true, cr_ = false, dropped_ = false;
};

bool Capture(TCheckRun& run, TMemo& buffer, int killAfterMs,
             const std::vector<std::string>& hiddenVariables,
             const std::function<bool(const platform::TCaptureOptions&,
                                      platform::TCaptureOutcome&)>& start) {
  platform::TCapturedTextDecoder decoder;
  TCappedAppend append(buffer);
  platform::TCaptureOptions options;
  options.OnChunk = [&](std::string_view bytes) { append.Add(decoder.Decode(bytes)); };
  options.OnPoll = [&run] {
    if (run.ProcessMessages) run.ProcessMessages();
  };
  options.KillAfterMs = killAfterMs;
  options.HiddenVariables = hiddenVariables;
  // Once the bounds are reached nothing more is kept: the tool is stopped
  // rather than read to its end.
  options.Enough = [&append] { return append.Full(); };
  platform::TCaptureOutcome outcome;
  if (!start(options, outcome)) return false;
  append.Add(decoder.Finish());
  append.Finish();
  return true;
}

}  // namespace

bool CaptureCommandOutput(TCheckRun& run, const std::string& commandLine, TMemo& buffer,
                          int killAfterMs) {
  return Capture(run, buffer, killAfterMs, {}, [&](const auto& options, auto& outcome) {
    return platform::RunAndCapture(commandLine, options, outcome).Ok();
  });
}

bool CaptureCommandOutput(TCheckRun& run, const std::string& program,
                          const std::vector<std::string>& args, TMemo& buffer, int killAfterMs,
                          const std::vector<std::string>& hiddenVariables) {
  return Capture(run, buffer, killAfterMs, hiddenVariables,
                 [&](const auto& options, auto& outcome) {
                   return platform::RunAndCapture(program, args, options, outcome).Ok();
                 });
}

}  // namespace korvane

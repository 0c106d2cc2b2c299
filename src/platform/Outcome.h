// The one rule by which the platform layer says that something went wrong.
//
// - An expected failure, one the system may answer any day (a file that is not
//   there, a rename the system refuses, a program that cannot be started),
//   comes back as an Outcome: success, or the reason with the system's code.
//   The caller decides what it means and how to word it; an Outcome cannot be
//   dropped unnoticed ([[nodiscard]]).
// - An exception is raised instead where the agent's messages word the failure
//   as one, with its kind in the error line (EInOutError when WriteFile,
//   WriteNewFile or AppendFile cannot write; the network layer's ESocketError
//   kinds), and for a programming error. TRegistry is that case throughout:
//   a key or value that is not there is a plain false or empty answer, and
//   any refusal of the registry is an ERegistryException, a kind the messages
//   show.
// - The reason is Windows-1252 text that can be shown as it is: the system's
//   own text for the failure, or a sentence of the platform layer when the
//   layer itself refused (a path holding a NUL byte). A caller that joins it to
//   its own words writes "what failed: reason" in the form its message already
//   has in the log lines, status files and window, which fix those texts.
// - The system's code (errno, GetLastError(), a Winsock code) is 0 when the
//   failure came from the layer itself and not from a system call.
#pragma once

#include <string>
#include <utility>

namespace korvane::platform {

class [[nodiscard]] Outcome {
 public:
  // Success.
  Outcome() = default;
  static Outcome Failure(std::string reason, long systemCode = 0) {
    Outcome failure;
    failure.failed_ = true;
    failure.reason_ = std::move(reason);
    failure.code_ = systemCode;
    return failure;
  }

  [[nodiscard]] bool Ok() const { return !failed_; }
  explicit operator bool() const { return !failed_; }
  // Why it failed; empty on success.
  [[nodiscard]] const std::string& Reason() const { return reason_; }
  // The system's code of the failure; 0 on success or when the layer refused.
  [[nodiscard]] long SystemCode() const { return code_; }

 private:
  bool failed_ = false;
  std::string reason_;
  long code_ = 0;
};

}  // namespace korvane::platform

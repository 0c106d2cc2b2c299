// The operating system's requests to stop the program (on POSIX: SIGTERM,
// SIGINT and SIGHUP). While this object lives they never interrupt work in
// progress: they are held until the program waits, and the wait reports them.
// Requests still held when it ends are taken with it, never let through, so
// the program always ends its own way (its loggers writing their last lines).
#pragma once

#include <memory>

namespace korvane::platform {

class StopSignals {
 public:
  // Holds the stop requests for the calling thread (the program's only one).
  StopSignals();
  // Takes the requests still held, then restores what was there before.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Idles for up to `milliseconds`; true as soon as a stop was requested
  // (also one that came while the program was busy), false at the time-out.
  [[nodiscard]] bool Wait(int milliseconds);
  // True when a stop was requested, without waiting.
  [[nodiscard]] bool Requested() { return Wait(0); }

  // For event loops that watch handles (the window's): a handle that becomes
  // ready to read when a stop is requested (on POSIX a file descriptor to poll
  // for input); -1 when there is none. Never read it: ask Requested().
  [[nodiscard]] int WakeDescriptor() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvane::platform

// The operating system's requests to stop the program (SIGTERM, SIGINT here).
// While this object lives they never interrupt work in progress: they are held
// until the program waits, and the wait reports them.
#pragma once

namespace korvane::platform {

class StopSignals {
 public:
  // Holds the stop signals for the calling thread (the program's only one)
  // and opens a descriptor that becomes readable when one arrives.
  StopSignals();
  // Lets the signals through again.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Idles for up to `milliseconds`; true as soon as a stop was requested
  // (also one that came while the program was busy), false at the time-out.
  [[nodiscard]] bool Wait(int milliseconds);
  // True when a stop was requested, without waiting.
  [[nodiscard]] bool Requested() { return Wait(0); }

  // For event loops that watch descriptors (the window's): readable on a stop
  // request. Read it through Requested().
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  bool requested_ = false;
  unsigned char savedMask_[128];  // the thread's mask before, restored at the end
};

}  // namespace korvane::platform

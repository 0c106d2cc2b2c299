#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/StopSignals.h"

namespace korvane::platform {

namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

static_assert(sizeof(sigset_t) <= 128, "saved signal mask too small");

StopSignals::StopSignals() {
  // Blocked signals stay pending until the signalfd is read, so a request that
  // arrives during a tick lets the tick finish and is seen at the next wait.
  const sigset_t set = StopSet();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &set, &old);
  std::memcpy(savedMask_, &old, sizeof(old));
  fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

StopSignals::~StopSignals() {
  if (fd_ >= 0) close(fd_);
  sigset_t old;
  std::memcpy(&old, savedMask_, sizeof(old));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

bool StopSignals::Wait(int milliseconds) {
  if (requested_) return true;
  if (fd_ < 0) return false;
  // An interrupted wait goes on for what is left of it, so the interval
  // between ticks stays the one asked for.
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pollfd p{fd_, POLLIN, 0};
  int n, left = milliseconds;
  while ((n = poll(&p, 1, left)) < 0 && errno == EINTR) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    left = spent >= milliseconds ? 0 : static_cast<int>(milliseconds - spent);
  }
  if (n <= 0) return false;
  signalfd_siginfo info;
  if (read(fd_, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) requested_ = true;
  return requested_;
}

}  // namespace korvane::platform

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/StopSignals.h"

namespace korvane::platform {

namespace {

// SIGHUP too: a closed terminal or session asks the program to stop, and the
// program ends as it does for the other requests.
sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

struct StopSignals::Impl {
  int fd = -1;
  bool requested = false;
  sigset_t savedMask;  // the thread's mask before, restored at the end

  // Reads one held request; false when none is held.
  bool ReadOne() const {
    signalfd_siginfo info;
    ssize_t n;
    while ((n = read(fd, &info, sizeof info)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof info);
  }
};

StopSignals::StopSignals() : impl_(std::make_unique<Impl>()) {
  // Blocked signals stay pending until the signalfd is read, so a request that
  // arrives during a tick lets the tick finish and is seen at the next wait.
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, &impl_->savedMask);
  impl_->fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

StopSignals::~StopSignals() {
  // Each signal is pending once at most, and a read takes one: a second request
  // (SIGINT after the SIGTERM that ended the run) or one that came during the
  // last work would otherwise be delivered by the unblocking below and end the
  // process before it could finish. A request that comes after this point
  // belongs to whatever runs next with the restored mask.
  if (impl_->fd >= 0) {
    while (impl_->ReadOne()) {
    }
    close(impl_->fd);
  }
  pthread_sigmask(SIG_SETMASK, &impl_->savedMask, nullptr);
}

int StopSignals::WakeDescriptor() const {
  return impl_->fd;
}

bool StopSignals::Wait(int milliseconds) {
  if (impl_->requested) return true;
  if (impl_->fd < 0) return false;
  // An interrupted wait goes on for what is left of it, so the interval
  // between ticks stays the one asked for.
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pollfd p{impl_->fd, POLLIN, 0};
  int n, left = milliseconds;
  while ((n = poll(&p, 1, left)) < 0 && errno == EINTR) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    left = spent >= milliseconds ? 0 : static_cast<int>(milliseconds - spent);
  }
  if (n <= 0) return false;
  if (impl_->ReadOne()) impl_->requested = true;
  return impl_->requested;
}

}  // namespace korvane::platform

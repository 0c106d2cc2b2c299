/*
 * The POSIX side of the system helpers covers several pieces. The environment goes through setenv,
 * and the file size limit through a forked child under RLIMIT_FSIZE. Hidden files are named with a
 * leading dot, and events are captured by a SyslogSink bound in the scratch directory. Every
 * capability reason is empty, so those tests run. The error texts come from strerror, converted to
 * Windows-1252 as the agent's messages quote them.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/Win1252.h"
#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"
#include "fakes/posix/SyslogSink.h"

namespace korvane::testkit {

int ProcessId() {
  return static_cast<int>(::getpid());
}

std::string SystemMathLibrary() {
  return "libm.so.6";
}

void SetEnv(const char* name, const char* value) {
  if (value != nullptr)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

std::string NoFileSizeLimitReason() {
  return std::string();
}

int InChildWithFileSizeLimit(uint64_t limit, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    // Soft and hard limits are equal, so body cannot raise its own limit.
    const rlimit cap{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    // Exit 100 marks a failed setrlimit. Only the low 8 bits of body's result reach the parent, so
    // 256 is seen as 0.
    if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  // A failed fork, a failed wait or a child ended by a signal all give -1.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string NoSymbolicLinkReason() {
  return std::string();
}

std::string NoStopRequestReason() {
  return std::string();
}

std::string NoRegistryStandInReason() {
  return std::string();
}

std::string NoBuildMachineToolsReason() {
  return std::string();
}

std::string NoSuchFolderReason() {
  return Utf8ToWin1252(std::strerror(ENOENT));
}

std::string FolderInTheWayReason() {
  return Utf8ToWin1252(std::strerror(EISDIR));
}

std::string ConnectionRefusedReason() {
  return Utf8ToWin1252(std::strerror(ECONNREFUSED));
}

std::string WriteHiddenFile(const std::string& dir, const std::string& name,
                            const std::string& bytes) {
  const std::string path = dir + "/." + name;
  WriteText(path, bytes);
  return path;
}

struct EventCapture::Impl {
  // The socket lies in the scratch directory, e.g. /tmp/korvane-test-42/log.sock.
  explicit Impl(const std::string& dir) : Sink(dir + "/log.sock") {}
  SyslogSink Sink;
};

EventCapture::EventCapture(const std::string& scratchDir)
    : impl_(std::make_unique<Impl>(scratchDir)) {}

EventCapture::~EventCapture() = default;

std::string EventCapture::Unreadable() const {
  return impl_->Sink.Bound() ? std::string() : "no syslog socket could be bound";
}

std::vector<std::string> EventCapture::Received() {
  return impl_->Sink.Received();
}

}  // namespace korvane::testkit

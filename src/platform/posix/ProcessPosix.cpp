// An outside program started with posix_spawn, no shell between: the agent
// splits the command line itself and hands the arguments over as a list.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/Deadline.h"
#include "platform/Process.h"
#include "platform/SystemText.h"
#include "platform/posix/ErrnoText.h"
#include "platform/posix/UniqueHandle.h"

extern char** environ;

namespace korvane::platform {
namespace {

// The attributes and file actions of one start, released on every path.
class TSpawnSetup {
 public:
  TSpawnSetup() {
    ::posix_spawnattr_init(&attr_);
    ::posix_spawn_file_actions_init(&actions_);
  }
  ~TSpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;

  // The child starts with no signal blocked and every catchable signal at its
  // default action, whatever the agent blocks or ignores; standard input
  // reads nothing, standard output is `outFd`, standard error stays ours;
  // no other descriptor of the agent reaches it.
  int Prepare(int outFd) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    int err = ::posix_spawnattr_setsigmask(&attr_, &none);
    if (!err) err = ::posix_spawnattr_setsigdefault(&attr_, &all);
    if (!err)
      err = ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!err)
      err = ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!err) err = ::posix_spawn_file_actions_adddup2(&actions_, outFd, STDOUT_FILENO);
    if (!err) err = ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    return err;
  }

  const posix_spawnattr_t* Attr() const { return &attr_; }
  const posix_spawn_file_actions_t* Actions() const { return &actions_; }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

// Once the output is over, how often the program is looked at until it ends.
constexpr int kEndCheckMs = 5;

// The exit status for the outcome: the code of a normal end, -1 otherwise.
int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True once the child has ended (and is reaped); `status` then holds its status.
bool Reaped(pid_t pid, bool block, int& status) {
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    if (r == pid) return true;
    if (r == 0) return false;
    if (errno == EINTR) continue;
    // ECHILD: the system reaped it already (SIGCHLD ignored); its status is lost.
    status = -1;
    return true;
  }
}

// Starts `args` (the system's encoding, the program first): the program is
// looked for on the PATH only when `search` is set and its name has no "/".
bool Run(std::vector<std::string> args, bool search, const TCaptureOptions& options,
         TCaptureOutcome& outcome) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    outcome.Reason = "Impossible de créer le tube : " + ErrnoText(errno);
    return false;
  }
  UniqueFd readEnd(fds[0]), writeEnd(fds[1]);

  TSpawnSetup setup;
  pid_t pid = -1;
  int err = setup.Prepare(writeEnd.get());
  if (!err)
    err = search
              ? ::posix_spawnp(&pid, argv[0], setup.Actions(), setup.Attr(), argv.data(), environ)
              : ::posix_spawn(&pid, argv[0], setup.Actions(), setup.Attr(), argv.data(), environ);
  // Only the child may keep a write end open, so that the output ends with it.
  writeEnd.Close();
  if (err) {
    outcome.Reason = "Impossible de lancer " + FromSystemCodePage(args[0]) + " : " + ErrnoText(err);
    return false;
  }
  ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);

  const auto deadline = DeadlineIn(options.KillAfterMs);
  StepPace pace(kCapturePollMs);
  bool ended = false, outputEnded = false;
  int status = -1;
  char buf[kCaptureChunkBytes];
  for (;;) {
    if (!ended) ended = Reaped(pid, false, status);
    if (ended && outputEnded) break;
    const auto now = SteadyClock::now();
    if (now >= deadline) {
      if (!ended) {
        ::kill(pid, SIGKILL);
        Reaped(pid, true, status);
        outcome.Killed = true;
      }
      // Else the program has ended but one it started still holds the output.
      break;
    }
    if (pace.Due()) {
      if (options.OnPoll) options.OnPoll();
      pace.Done();
      continue;
    }
    const int wait = std::min(MillisecondsLeft(pace.Next()), MillisecondsLeft(deadline));
    if (outputEnded) {
      // The program closed its output: it usually ends a moment later, but
      // may run on.
      ::poll(nullptr, 0, std::min(wait, kEndCheckMs));
      continue;
    }
    pollfd p{readEnd.get(), POLLIN, 0};
    if (::poll(&p, 1, wait) <= 0) continue;  // nothing yet, or a signal
    const ssize_t n = ::read(readEnd.get(), buf, sizeof buf);
    if (n > 0) {
      if (options.OnChunk) options.OnChunk(std::string_view(buf, static_cast<size_t>(n)));
      if (options.Enough && options.Enough()) {
        ::kill(pid, SIGKILL);
        if (!ended) Reaped(pid, true, status);
        outcome.Killed = true;
        break;
      }
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      outputEnded = true;
    }
  }
  outcome.ExitCode = outcome.Killed ? -1 : ExitCodeOf(status);
  return true;
}

}  // namespace

bool RunAndCapture(const std::string& commandLine, const TCaptureOptions& options,
                   TCaptureOutcome& outcome) {
  outcome = TCaptureOutcome();
  std::vector<std::string> args = SplitCommandLine(commandLine);
  if (args.empty() || args[0].empty()) {
    outcome.Reason = "Ligne de commande sans programme : " + commandLine;
    return false;
  }
  for (std::string& a : args) a = ToSystemCodePage(a);
  return Run(std::move(args), true, options, outcome);
}

bool RunAndCapture(const std::string& program, const std::vector<std::string>& args,
                   const TCaptureOptions& options, TCaptureOutcome& outcome) {
  outcome = TCaptureOutcome();
  if (program.empty()) {
    outcome.Reason = "Ligne de commande sans programme : " + program;
    return false;
  }
  std::vector<std::string> native{ToSystemCodePage(program)};
  for (const std::string& a : args) native.push_back(ToSystemCodePage(a));
  return Run(std::move(native), false, options, outcome);
}

// The system's encoding here is UTF-8: a chunk that ends inside a character
// keeps that character's first bytes for the next one.
std::string TCapturedTextDecoder::Decode(std::string_view bytes) {
  pending_.append(bytes);
  size_t whole = pending_.size();
  // The last lead byte among the final three bytes, if its sequence is cut.
  for (size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
    const auto c = static_cast<unsigned char>(pending_[pending_.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (length > back) whole = pending_.size() - back;
    break;
  }
  std::string text = FromSystemCodePage(std::string_view(pending_).substr(0, whole));
  pending_.erase(0, whole);
  return text;
}

std::string TCapturedTextDecoder::Finish() {
  std::string text = FromSystemCodePage(pending_);
  pending_.clear();
  return text;
}

}  // namespace korvane::platform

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
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "platform/ProcessSystem.h"
#include "platform/SystemText.h"
#include "platform/posix/ErrnoText.h"
#include "platform/posix/UniqueHandle.h"

extern char** environ;

namespace korvane::platform::process_system {

struct Child {
  pid_t pid = -1;
  UniqueFd output;  // the read end of its standard output
  int status = -1;  // its wait status once reaped
};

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

// The agent's environment without the variables named in `hidden`.
std::vector<char*> EnvironmentWithout(const std::vector<std::string>& hidden) {
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (std::find(hidden.begin(), hidden.end(), name) == hidden.end()) env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

// Starts `args` (the system's encoding, the program first): the program is
// looked for on the PATH only when `search` is set and its name has no "/".
ChildPtr Start(std::vector<std::string> args, bool search, const std::vector<std::string>& hidden,
               Outcome& failure) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> env = EnvironmentWithout(hidden);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    const int err = errno;
    failure = Outcome::Failure("Impossible de créer le tube : " + ErrnoText(err), err);
    return nullptr;
  }
  UniqueFd readEnd(fds[0]), writeEnd(fds[1]);

  TSpawnSetup setup;
  pid_t pid = -1;
  int err = setup.Prepare(writeEnd.get());
  if (!err)
    err =
        search
            ? ::posix_spawnp(&pid, argv[0], setup.Actions(), setup.Attr(), argv.data(), env.data())
            : ::posix_spawn(&pid, argv[0], setup.Actions(), setup.Attr(), argv.data(), env.data());
  // Only the child may keep a write end open, so that the output ends with it.
  writeEnd.Close();
  if (err) {
    failure = Outcome::Failure(
        "Impossible de lancer " + FromSystemCodePage(args[0]) + " : " + ErrnoText(err), err);
    return nullptr;
  }
  ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);
  return ChildPtr(new Child{pid, std::move(readEnd)});
}

}  // namespace

void ChildRelease::operator()(Child* child) const {
  delete child;
}

ChildPtr StartCommandLine(const std::string& commandLine, const std::vector<std::string>& hidden,
                          Outcome& failure) {
  std::vector<std::string> args = SplitCommandLine(commandLine);
  if (args.empty() || args[0].empty()) {
    failure = Outcome::Failure("Ligne de commande sans programme : " + commandLine);
    return nullptr;
  }
  for (std::string& a : args) a = ToSystemCodePage(a);
  return Start(std::move(args), true, hidden, failure);
}

ChildPtr StartProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& hidden, Outcome& failure) {
  if (program.empty()) {
    failure = Outcome::Failure("Ligne de commande sans programme : " + program);
    return nullptr;
  }
  std::vector<std::string> native{ToSystemCodePage(program)};
  for (const std::string& a : args) native.push_back(ToSystemCodePage(a));
  return Start(std::move(native), false, hidden, failure);
}

bool HasEnded(Child& child) {
  return Reaped(child.pid, false, child.status);
}

Output ReadOutput(Child& child, char* bytes, size_t capacity, size_t& size) {
  const ssize_t n = ::read(child.output.get(), bytes, capacity);
  if (n > 0) {
    size = static_cast<size_t>(n);
    return Output::Bytes;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Output::Nothing;
  return Output::Over;
}

void Wait(Child& child, int ms, bool /*ended*/, bool outputEnded) {
  if (outputEnded) {
    // The program closed its output: it usually ends a moment later, but
    // may run on.
    ::poll(nullptr, 0, std::min(ms, kEndCheckMs));
    return;
  }
  pollfd p{child.output.get(), POLLIN, 0};
  ::poll(&p, 1, ms);  // output, its end, the time up or a signal: the caller looks again
}

void Kill(Child& child) {
  ::kill(child.pid, SIGKILL);
  Reaped(child.pid, true, child.status);
}

int ExitCode(Child& child) {
  return WIFEXITED(child.status) ? WEXITSTATUS(child.status) : -1;
}

// The system's encoding here is UTF-8: a chunk that ends inside a character
// keeps that character's first bytes for the next one.
size_t WholeCharacters(std::string_view bytes) {
  // The last lead byte among the final three bytes, if its sequence is cut.
  for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? bytes.size() - back : bytes.size();
  }
  return bytes.size();
}

std::string OutputText(std::string_view bytes) {
  return FromSystemCodePage(bytes);
}

}  // namespace korvane::platform::process_system

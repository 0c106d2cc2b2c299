// What tests need of the system beyond the agent's own platform layer: the
// process's environment, a file size limit, a hidden file. One implementation
// per platform (fakes/posix, fakes/win32), chosen by the build as the agent's
// platform folder is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testkit {

// The system's number of this process.
int ProcessId();

// The file name of the C maths library (holding cos and sin), which every
// system the agent runs on has.
std::string SystemMathLibrary();

// Sets a variable of the process's environment; nullptr removes it.
void SetEnv(const char* name, const char* value);

// Sets (nullptr: removes) an environment variable for the life of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Why the system cannot limit the size of a process's files (empty where it
// can): a test of a write that fails part-way skips with this reason.
std::string NoFileSizeLimitReason();
// Runs `body` in a child process in which no file may grow beyond `limit`
// bytes, so that a write past it really fails, as on a full disk; the child's
// exit status is body's result (-1 when the child did not end normally).
int InChildWithFileSizeLimit(uint64_t limit, const std::function<int()>& body);

// Why the tests cannot make symbolic links (std::filesystem::create_symlink);
// empty where they can.
std::string NoSymbolicLinkReason();

// Why a test cannot send this process the system's stop requests (raise() of
// SIGTERM and SIGINT on POSIX); empty where it can.
std::string NoStopRequestReason();

// Why the tests cannot give the agent a registry of their own making (empty
// where they can: on POSIX the registry is the stand-in export the tests write).
std::string NoRegistryStandInReason();

// Why the tests cannot run the build machine's own tools (xmllint, the
// reference XML parser) from here; empty where they can.
std::string NoBuildMachineToolsReason();

// The system's text (Windows-1252) for the failure to create a file in a
// folder that does not exist, and for the failure to move a file over a
// folder: what the agent's messages then quote.
std::string NoSuchFolderReason();
std::string FolderInTheWayReason();
// The system's text (Windows-1252) for a connection that the peer refused:
// what the agent's message for it quotes.
std::string ConnectionRefusedReason();

// Writes a file that the system counts as hidden (on POSIX a name beginning
// with "."; on Windows the hidden attribute) in `dir`, named after `name`;
// gives its path.
std::string WriteHiddenFile(const std::string& dir, const std::string& name,
                            const std::string& bytes);

// Receives what the agent reports to the system's event log for the life of
// the object, so that a test can read it back: on POSIX the syslog datagrams
// (the event log is pointed at a socket in `scratchDir`). Where the events
// cannot be read back, nothing is received and Unreadable() tells why.
class EventCapture {
 public:
  explicit EventCapture(const std::string& scratchDir);
  ~EventCapture();
  EventCapture(const EventCapture&) = delete;
  EventCapture& operator=(const EventCapture&) = delete;

  [[nodiscard]] std::string Unreadable() const;
  // Every event reported since the last call, as the system's log holds it.
  std::vector<std::string> Received();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvane::testkit

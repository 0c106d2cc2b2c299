// The outside world of the report run's fuzz target, sealed: in place of the
// system's sockets, library loader and processes, calls that refuse at once.
// A fuzzed configuration may name any server, database client or program;
// none is reached, asked or started, and each check that needs one meets the
// refusal a station without it would meet.
#include <string>
#include <string_view>
#include <vector>

#include "platform/DynamicLibrarySystem.h"
#include "platform/ProcessSystem.h"
#include "platform/SocketSystem.h"

namespace korvane::platform {

namespace {
constexpr const char* kSealed = "ferm\xE9 pendant le test";
}  // namespace

namespace socket_system {

bool Start(std::string&) {
  return true;
}
bool LookUp(const std::string&, AddressWanted, bool, std::vector<IpAddress>&,
            std::string& failure) {
  failure = kSealed;
  return false;
}
std::string AddressText(const IpAddress&) {
  return "0.0.0.0";
}
SocketHandle Open(IpAddress::Family, std::string& error) {
  error = kSealed;
  return kNoSocket;
}
void Close(SocketHandle) {}
Status Connect(SocketHandle, const IpAddress&, uint16_t, int& code) {
  code = 1;
  return Status::Failed;
}
int ConnectResult(SocketHandle) {
  return 1;
}
bool WaitFor(SocketHandle, Wait, SteadyClock::time_point) {
  return true;
}
Status Send(SocketHandle, const char*, size_t, size_t&, int& code) {
  code = 1;
  return Status::Failed;
}
Status Receive(SocketHandle, char*, size_t, size_t&, int& code) {
  code = 1;
  return Status::Failed;
}
bool ShutdownSend(SocketHandle, int& code) {
  code = 1;
  return false;
}
std::string ErrorText(int) {
  return kSealed;
}
SocketHandle Listen(const IpAddress&, uint16_t, std::string& error, int& code) {
  error = kSealed;
  code = 1;
  return kNoSocket;
}
uint16_t LocalPort(SocketHandle) {
  return 0;
}
SocketHandle Accept(SocketHandle) {
  return kNoSocket;
}
void WaitAny(std::vector<SocketWaitSet::Item>&, int) {}

}  // namespace socket_system

namespace library_system {

bool IsFullPath(const std::string& path) {
  return !path.empty() && path[0] == '/';
}
Outcome Open(const std::string&, void*& handle) {
  handle = nullptr;
  return Outcome::Failure(kSealed);
}
Outcome Find(void*, const std::string&, void*& address) {
  address = nullptr;
  return Outcome::Failure(kSealed);
}
Outcome Close(void*) {
  return {};
}

}  // namespace library_system

namespace process_system {

struct Child {};
void ChildRelease::operator()(Child* child) const {
  delete child;
}
ChildPtr StartCommandLine(const std::string&, const std::vector<std::string>&, Outcome& failure) {
  failure = Outcome::Failure(kSealed);
  return nullptr;
}
ChildPtr StartProgram(const std::string&, const std::vector<std::string>&,
                      const std::vector<std::string>&, Outcome& failure) {
  failure = Outcome::Failure(kSealed);
  return nullptr;
}
bool HasEnded(Child&) {
  return true;
}
Output ReadOutput(Child&, char*, size_t, size_t& size) {
  size = 0;
  return Output::Over;
}
void Wait(Child&, int, bool, bool) {}
void Kill(Child&) {}
int ExitCode(Child&) {
  return -1;
}
size_t WholeCharacters(std::string_view bytes) {
  return bytes.size();
}
std::string OutputText(std::string_view bytes) {
  return std::string(bytes);
}

}  // namespace process_system

}  // namespace korvane::platform

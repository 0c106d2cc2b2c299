// The calls of the system's sockets that each platform supplies for the
// network layer (Socket.cpp); the loops, the deadlines, the framing into lines
// and the messages are the same everywhere and live there. Every socket is
// non-blocking: a call that would wait says so, and the caller waits through
// Wait() within its own bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Deadline.h"
#include "platform/Socket.h"
#include "platform/SocketServer.h"

namespace korvane::platform::socket_system {

// A socket of the system: a descriptor, or a Windows SOCKET (~0 reads as -1).
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

// What became of a call on a non-blocking socket.
enum class Status {
  Done,        // it did its work (Receive: 0 bytes when the peer closed)
  WouldBlock,  // it would have to wait: a connection under way, no room, nothing come yet
  Retry,       // it was interrupted before doing anything: call again at once
  Failed,      // the system refused; the code says why
};

// What a wait waits for: something to read, room to write, the end of a
// connection attempt (set up or failed).
enum class Wait { Read, Write, Connect };

// Makes the system's sockets usable (once per process); false with `error`
// set, a whole sentence, when the system has none.
bool Start(std::string& error);

// Looks `host` (Windows-1252) up. With `numericOnly`, only reads an address
// written as digits and asks no name server. False with `failure` set to the
// system's reason when the look-up failed; true with the addresses found, each
// once, in the system's order (possibly none).
bool LookUp(const std::string& host, AddressWanted wanted, bool numericOnly,
            std::vector<IpAddress>& found, std::string& failure);

// The numeric form of `address`; empty when the system cannot write it.
std::string AddressText(const IpAddress& address);

// A new non-blocking TCP socket for `family`, not inherited by the programs
// the agent starts; kNoSocket with `error` set when the system refused.
SocketHandle Open(IpAddress::Family family, std::string& error);
void Close(SocketHandle socket);

// Starts connecting `socket` to `port` of `address`: Done, WouldBlock (under
// way: wait for Wait::Connect, then ask ConnectResult) or Failed with `code`.
Status Connect(SocketHandle socket, const IpAddress& address, uint16_t port, int& code);
// How a connection attempt that ended went: 0 when set up, else the code.
int ConnectResult(SocketHandle socket);

// Waits until `socket` is ready for `what`, at most until `deadline`; false
// when the time ran out. A failure of the wait itself reads as ready: the call
// that follows reports the fault.
bool WaitFor(SocketHandle socket, Wait what, SteadyClock::time_point deadline);

// Sends some of `size` bytes; `sent` says how many when Done.
Status Send(SocketHandle socket, const char* bytes, size_t size, size_t& sent, int& code);
// Ends the sending side of `socket` (the peer reads the end of the data);
// receiving goes on. False with `code` set when the system refused.
bool ShutdownSend(SocketHandle socket, int& code);
// Receives at most `size` bytes; `received` says how many when Done, 0 when
// the peer closed the connection in good order.
Status Receive(SocketHandle socket, char* bytes, size_t size, size_t& received, int& code);

// The system's text for an error code of the calls above, Windows-1252.
std::string ErrorText(int code);

// --- The server side (SocketServer.cpp) ---

// A non-blocking socket listening on `port` of `address`, not inherited by the
// programs the agent starts, that no other socket may share the port with;
// kNoSocket with `error` and `code` set when the system refused.
SocketHandle Listen(const IpAddress& address, uint16_t port, std::string& error, int& code);
// The local port of a bound socket; 0 when the system cannot tell.
uint16_t LocalPort(SocketHandle socket);
// A connection waiting on `listener`, non-blocking and not inherited; kNoSocket
// when none is waiting (or the system dropped it before it was taken).
SocketHandle Accept(SocketHandle listener);
// Waits at most `timeoutMs` for any of `items`, setting each one's `ready`.
void WaitAny(std::vector<SocketWaitSet::Item>& items, int timeoutMs);

}  // namespace korvane::platform::socket_system

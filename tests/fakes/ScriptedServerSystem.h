// The calls of the system's sockets that each platform supplies for the
// scripted server of the tests (ScriptedServer.cpp, which holds its logic
// once). Failures of the set-up raise std::runtime_error naming the step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane::testkit::server_system {

// A descriptor, or a Windows SOCKET (~0 reads as -1).
using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// A socket bound to 127.0.0.1 and a free port; the port chosen is given back.
Socket BoundSocket(uint16_t& port);
// Listens with a queue of `backlog` pending connections.
void Listen(Socket listener, int backlog);
// The connection a listener has ready; kNoSocket when it has none.
Socket Accept(Socket listener);
void Close(Socket s);

// Waits at most `ms` milliseconds until `s` can be read (or a listener has a
// connection ready); true when it can.
bool WaitReadable(Socket s, int ms);
// Waits at most `ms` milliseconds until `s` can be written (its connection
// request ended).
void WaitWritable(Socket s, int ms);
// Sends `bytes`, whatever comes of it (the test sees what the client got).
void Send(Socket s, const std::string& bytes);
// Receives at most `size` bytes; the count, 0 or less when the peer closed or
// the connection broke.
long Receive(Socket s, char* bytes, size_t size);

// A non-blocking socket that asks for a connection to `port` of 127.0.0.1 and
// is left with its request pending; kNoSocket when none could be made.
Socket RequestConnection(uint16_t port);

}  // namespace korvane::testkit::server_system

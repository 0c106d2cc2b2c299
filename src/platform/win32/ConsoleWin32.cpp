// A windowed program gets no console and, unless its starter redirected them,
// no standard streams. Joining the starter's console gives it both: the
// console's Ctrl+C and Ctrl+Break reach the stop handler, and the output
// streams left unbound write to the console.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/Console.h"

namespace korvane::platform {

namespace {

// A stream is bound when the run-time library holds a handle for it that
// leads somewhere: a file, a pipe, a console.
bool Bound(FILE* stream) {
  const int fd = _fileno(stream);
  if (fd < 0) return false;
  const intptr_t handle = _get_osfhandle(fd);
  if (handle == -1 || handle == -2) return false;
  return ::GetFileType(reinterpret_cast<HANDLE>(handle)) != FILE_TYPE_UNKNOWN;
}

// The agent only writes to its standard streams: output and errors.
void WriteToConsole(FILE* stream) {
  if (Bound(stream)) return;
  static_cast<void>(std::freopen("CONOUT$", "w", stream));
}

}  // namespace

void UseStartingConsole() {
  // Started by Explorer, the logon or a service: there is no console to join,
  // and the program runs without one, as it always did.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  WriteToConsole(stdout);
  WriteToConsole(stderr);
}

bool WriteStandardOutputBytes(std::string_view bytes) {
  // Text mode would write CR CR LF for the CR LF the bytes already hold.
  std::fflush(stdout);
  static_cast<void>(_setmode(_fileno(stdout), _O_BINARY));
  const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  return std::fflush(stdout) == 0 && whole;
}

}  // namespace korvane::platform

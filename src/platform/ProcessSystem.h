// The calls of the system's processes that each platform supplies for
// RunAndCapture (Process.cpp), which holds the capture's loop once: its bound,
// its steps for the caller and the killing of a program that runs too long.
// Every call here returns at once but Wait, which waits at most as long as it
// is told.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Outcome.h"

namespace korvane::platform::process_system {

// A program started with its standard output into a pipe: each system's own.
struct Child;
// Closes what the agent holds of a child; the program is reaped by then.
struct ChildRelease {
  void operator()(Child* child) const;
};
using ChildPtr = std::unique_ptr<Child, ChildRelease>;

// Starts `commandLine` as RunAndCapture's first overload does, with the
// agent's environment but the variables named in `hidden`; nullptr with
// `failure` set (a whole sentence, the system's code) when the program cannot
// be started.
ChildPtr StartCommandLine(const std::string& commandLine, const std::vector<std::string>& hidden,
                          Outcome& failure);
// Starts exactly the program file `program` with `args`, as the second
// overload does; nullptr with `failure` set likewise.
ChildPtr StartProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& hidden, Outcome& failure);

// True once the program has ended (reaped where the system reaps).
bool HasEnded(Child& child);

// What one read of the program's output gave.
enum class Output {
  Bytes,    // `size` bytes came (at most as many as asked for, at least 1)
  Nothing,  // nothing to read now
  Over,     // the output is over: every writer closed it
};
Output ReadOutput(Child& child, char* bytes, size_t capacity, size_t& size);

// Waits at most `ms` milliseconds for the next thing worth looking at: output
// while it goes on, the program's end while it runs.
void Wait(Child& child, int ms, bool ended, bool outputEnded);

// Kills a program still running and waits for its end.
void Kill(Child& child);

// The exit status of a program that ended by itself; -1 when ended by a
// signal or unknown.
int ExitCode(Child& child);

// The longest start of `bytes`, the system's console output, that holds whole
// characters only: a character whose bytes a chunk cut waits for its end.
size_t WholeCharacters(std::string_view bytes);
// Whole characters of the system's console output as Windows-1252.
std::string OutputText(std::string_view bytes);

}  // namespace korvane::platform::process_system

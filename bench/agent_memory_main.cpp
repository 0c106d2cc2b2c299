// Resident memory of the headless agent over an hour of ticks: start-up and
// the first tick, then 60 more one-minute ticks on a fake clock, on the
// station directory given (a copy of the demo configuration). Prints the
// process's VmRSS and VmHWM at each stage, in kB.
//   bench_agent_memory STATION_DIR [TICKS]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/RunLoop.h"
#include "fakes/FakeClock.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace {

long StatusField(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return -1;
}

void Report(const char* stage) {
  std::printf("%-28s VmRSS %6ld kB   VmHWM %6ld kB\n", stage, StatusField("VmRSS"),
              StatusField("VmHWM"));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvane;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s STATION_DIR [TICKS]\n", argv[0]);
    return 2;
  }
  const int ticks = argc > 2 ? std::atoi(argv[2]) : 60;
  Report("process start");

  // The fake clock starts at the real time, so the sample files keep their ages.
  platform::FakeClock clock(platform::SystemClock().Now());
  platform::ScopedClock scoped(clock);
  TFormKorvane form(platform::ExecutablePath());
  form.SetExeDir(argv[1]);
  TStartupShell shell;
  int waits = 0;
  const int status = RunHeadless(form, shell, TRunMode::Continuous, [&](int ms) {
    if (waits == 0) Report("start-up and first tick");
    if (waits == ticks) Report(("after " + std::to_string(ticks) + " more ticks").c_str());
    clock.AdvanceSeconds(ms / 1000.0);
    return ++waits > ticks;
  });
  Report("after the end");
  std::printf("ticks: %d, exit status %d, status files in %s\n", waits, status,
              form.EditBB_ExternalPath.Text.c_str());
  return status;
}

// Lines per second through the file logger (which opens and closes its file for
// every line), the memory logger in buffer mode, and, as the baseline, the same
// composed lines through a plain buffered std::ofstream, in one run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/DateTime.h"
#include "logging/uFileLogger.h"
#include "logging/uMemoryLogger.h"
#include "platform/Clock.h"

namespace {

using namespace korvane;

const char* const kMessage = "fCheck_File_Size: End (C:\\Data\\Export, 1234 fichiers)";

// A scratch directory for the run's log files.
const std::string& Dir() {
  static const std::string dir = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
  }();
  return dir;
}

TStringList FileParams(const std::string& name, std::initializer_list<std::string> more = {}) {
  TStringList params;
  params.Add("FileName=" + Dir() + "/" + name);
  for (const auto& p : more) params.Add(p);
  return params;
}

void BM_FileLogger(benchmark::State& state) {
  TFileLogger logger(255, 0, FileParams("file.log"), true, kDefaultLogDateTimeFormat, true);
  for (auto _ : state) logger.Log(kMessage, 200, 0);
  state.SetItemsProcessed(state.iterations());
}

void BM_MemoryLoggerBuffer(benchmark::State& state) {
  {
    TMemoryLogger logger(255, 0, FileParams("memory.log", {"DumpType=Buffer", "MaxLigne=1024"}),
                         true, kDefaultLogDateTimeFormat, true);
    for (auto _ : state) logger.Log(kMessage, 200, 0);
  }  // the last partial block is written here, inside the measured time
  state.SetItemsProcessed(state.iterations());
}

// The same line, stamped and prefixed the same way, through a buffered stream.
void BM_BufferedOfstream(benchmark::State& state) {
  {
    std::ofstream out(Dir() + "/stream.log", std::ios::binary | std::ios::app);
    for (auto _ : state)
      out << FormatDateTime(kDefaultLogDateTimeFormat, platform::Now()) + ": [200] " + kMessage
          << "\r\n";
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_FileLogger);
BENCHMARK(BM_MemoryLoggerBuffer);
BENCHMARK(BM_BufferedOfstream);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Dir());
  return 0;
}

// Fuzz target of a whole report run (libFuzzer): the input is a check
// configuration, "@DATA@" standing for a folder of a few files that file
// checks can look at and a database settings file (db.ini). Each input runs
// once on a station of its own in a scratch folder, at a fixed time, with the
// outside world sealed (Sealed.cpp): no server, database client or program is
// reached. Every status file the run publishes lies in the external folder,
// none is left half-made (".tmp"), and each begins with the station's name
// and one of the three colours. Anything else (an exception out of the run, a
// memory error, undefined behaviour, a long run) is a finding. Built and run
// by tests/fuzz/run.sh.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/Korvane01.h"
#include "base/DateTime.h"
#include "platform/Clock.h"
#include "platform/Icmp.h"
#include "platform/Socket.h"
#include "support/Application.h"

namespace {

namespace fs = std::filesystem;
using korvane::TDateTime;

// A clock that stands still but for the waits it is asked for.
class StillClock : public korvane::platform::IClock {
 public:
  explicit StillClock(TDateTime now) : now_(now) {}
  TDateTime Now() override { return now_; }
  void Sleep(int ms) override { now_ = now_ + ms / 86400000.0; }
  void Set(TDateTime now) { now_ = now; }

 private:
  TDateTime now_;
};

// No echo request leaves: the station's ICMP is refused.
class NoIcmp : public korvane::platform::IIcmp {
 public:
  std::unique_ptr<korvane::platform::IEchoClient> OpenEchoClient(
      const korvane::platform::IpAddress&) override {
    throw korvane::platform::ESocketError("ICMP ferm\xE9 pendant le test");
  }
};

const TDateTime kNow = korvane::EncodeDateTime({2024, 3, 5, 10, 0, 30, 0});

struct Station {
  fs::path root;
  StillClock clock{kNow};
  NoIcmp icmp;

  Station() {
    char pattern[] = "/tmp/korvane-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    root = pattern;
    korvane::platform::SetClock(&clock);
    korvane::platform::SetIcmp(&icmp);
  }
  ~Station() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // A fresh station: the program's folder, the external folder and the data.
  void Reset() {
    fs::remove_all(root / "bin");
    fs::remove_all(root / "bb");
    fs::remove_all(root / "data");
    for (const char* dir : {"bin", "bb", "data/sub"}) fs::create_directories(root / dir);
    for (const char* file : {"data/a.log", "data/b.log", "data/c.txt", "data/sub/d.log"})
      std::ofstream(root / file) << "ligne 1\nligne 2\n";
    std::ofstream(root / "data/db.ini")
        << "DatabaseName=localhost:/var/db/test.fdb\nlc_ctype=ISO8859_1\n";
    korvane::SetApplicationExeName((root / "bin" / "korvane").string());
    clock.Set(kNow);
  }
};

std::string Replaced(std::string text, std::string_view mark, const std::string& by) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
    text.replace(at, mark.size(), by);
  return text;
}

bool StartsWithColour(const std::string& status) {
  for (const char* colour : {"green ", "yellow ", "red "})
    if (status.rfind(std::string("POSTE1:") + colour, 0) == 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Station station;
  station.Reset();
  const std::string config = Replaced(std::string(reinterpret_cast<const char*>(data), size),
                                      "@DATA@", (station.root / "data").string());
  const fs::path file = station.root / "bin" / "POSTE1.xml";
  std::ofstream(file, std::ios::binary) << config;

  auto form = std::make_unique<korvane::TFormKorvane>();
  form->EditBB_Host.Text = "POSTE1";
  form->EditBB_ExternalPath.Text = (station.root / "bb").string();
  form->ConfigFileName = file.string();
  form->RunTime = kNow;
  form->PreviousRunTime = kNow - 1.0 / 1440;
  form->bGoClick();

  for (const fs::directory_entry& entry : fs::directory_iterator(station.root / "bb")) {
    if (!entry.is_regular_file() || entry.path().extension() == ".tmp") std::abort();
    std::ifstream in(entry.path(), std::ios::binary);
    std::string head(64, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (!StartsWithColour(head)) std::abort();
  }
  return 0;
}

#include "TestKit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "logging/uApplicationLogger.h"

namespace korvane::testkit {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "korvane-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have made parts read-only; give rights back before removing.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void WriteText(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  return fs::exists(path);
}

RecordingLogger::RecordingLogger(uint8_t niveauMax)
    : TLogger(niveauMax, 0, TStringList(), false, kDefaultLogDateTimeFormat, false) {}

void RecordingLogger::WriteLine(const std::string& line) {
  Lines.push_back(line);
  Levels.push_back(LastLevel);
}

std::vector<std::string> RecordingLogger::AtLevel(int level) const {
  std::vector<std::string> out;
  for (size_t i = 0; i < Lines.size(); ++i)
    if (Levels[i] == level) out.push_back(Lines[i]);
  return out;
}

bool RecordingLogger::Contains(const std::string& line) const {
  for (const auto& l : Lines)
    if (l == line) return true;
  return false;
}

ScopedRecorder::ScopedRecorder(uint8_t niveauMax) {
  auto logger = std::make_unique<RecordingLogger>(niveauMax);
  logger_ = logger.get();
  AppLogger().AddLogger(std::move(logger));
}

ScopedRecorder::~ScopedRecorder() {
  AppLogger().RemoveLogger(logger_);
}

}  // namespace korvane::testkit

/*
 * Implements the shared test helpers: a scratch directory that deletes itself, paths to fixture
 * programs found beside the running test program, whole-file helpers, and a logger that keeps its
 * lines. TempDir picks a random unused name under the system's temporary directory. On destruction
 * it gives back owner rights before removing the tree. ScopedRecorder gives a new RecordingLogger
 * to AppLogger, keeps only a raw pointer to it, and removes it again when the scope ends.
 */
#include "TestKit.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "logging/uApplicationLogger.h"
#include "platform/FileSystem.h"

namespace korvane::testkit {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // A name nobody has taken: creating a directory fails when the name exists.
  static std::mt19937_64 random{std::random_device{}()};
  const fs::path base = fs::temp_directory_path();
  // Up to 100 random names are tried. A taken name only costs another draw, and 100 failures
  // throw.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("korvane-test-" + std::to_string(random() % 1000000000));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("no temporary directory could be made in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have made parts read-only; give rights back before removing.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const {
  return path_ + Sep() + name;
}

std::string FixtureProgramCommand(const std::string& name) {
  const std::string self = platform::ExecutablePath();
  // For self /b/tests/run and name fixture_capture this gives /b/tests/fixture_capture in quotes.
  // A bare self has no separator, and npos + 1 wraps to 0, so the directory part is empty.
  return "\"" + self.substr(0, self.find_last_of("/\\") + 1) + name + "\"";
}

std::string FixtureProgramFile(const std::string& name) {
  const std::string self = platform::ExecutablePath();
  const std::string dir = self.substr(0, self.find_last_of("/\\") + 1);
  // The test program's own suffix is copied, so C:\t\run.exe with name fix gives C:\t\fix.exe.
  const bool exe = self.size() > 4 && self.compare(self.size() - 4, 4, ".exe") == 0;
  return dir + name + (exe ? ".exe" : "");
}

std::string Sep() {
  return std::string(1, platform::kPathDelim);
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

void RemoveFile(const std::string& path) {
  (void)platform::DeleteFile(path);
}

bool Exists(const std::string& path) {
  return fs::exists(path);
}

void LinkFile(const std::string& target, const std::string& name) {
  std::error_code ec;
  fs::create_symlink(target, name, ec);
  // Each fallback runs only when the step before it failed, and copy_file without ec throws when
  // the copy fails too.
  if (ec) fs::create_hard_link(target, name, ec);
  if (ec) fs::copy_file(target, name);
}

RecordingLogger::RecordingLogger(uint8_t niveauMax)
    : TLogger(niveauMax, 0, TStringList(), false, kDefaultLogDateTimeFormat, false) {}

void RecordingLogger::WriteLine(const std::string& line) {
  // Lines and Levels grow together, so index i of each belongs to the same line.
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
  // The pointer is taken before the move, since logger is empty once ownership passes to
  // AppLogger.
  logger_ = logger.get();
  AppLogger().AddLogger(std::move(logger));
}

ScopedRecorder::~ScopedRecorder() {
  AppLogger().RemoveLogger(logger_);
}

}  // namespace korvane::testkit

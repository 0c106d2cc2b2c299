#include "support/Application.h"

#include "platform/FileSystem.h"

namespace korvane {
namespace {

// Never freed: loggers still write at program exit and read these.
struct Identity {
  // Read once: once an upgrade has replaced the file, the system names the
  // running executable "korvane (deleted)".
  const std::string running = platform::ExecutablePath();
  std::string exeName;  // set by tests
  std::string title = "Korvane";
};

Identity& Self() {
  static auto* identity = new Identity;
  return *identity;
}

}  // namespace

std::string ApplicationExeName() {
  const Identity& self = Self();
  return self.exeName.empty() ? self.running : self.exeName;
}

std::string ApplicationExeDir() {
  const std::string exe = ApplicationExeName();
  const size_t cut = exe.find_last_of("\\/");
  if (cut == std::string::npos) return std::string(1, platform::kPathDelim);
  return exe.substr(0, cut + 1);
}

std::string ApplicationTitle() {
  return Self().title;
}

void SetApplicationExeName(const std::string& path) {
  Self().exeName = path;
}

void SetApplicationTitle(const std::string& title) {
  Self().title = title;
}

std::string ExtractFileName(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string RemoveExtension(const std::string& fileName) {
  const size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return fileName;
  return fileName.substr(0, dot);
}

}  // namespace korvane

/*
 * Resolves a test peer's settings from two sources: the process environment, then the peer's env
 * file under KORVANE_PEERS_DIR. The constructor sorts each required key into a found value or a
 * missing name. Ready and WhyNot report on the missing ones, and Get and GetInt read the found
 * ones.
 */
#include "fakes/Peers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace korvane::testkit {

namespace {

// An empty KORVANE_PEERS_DIR counts as unset, so Ready adds no failure and EnvFile reads no file.
const char* PeersDir() {
  const char* dir = std::getenv("KORVANE_PEERS_DIR");
  return dir != nullptr && *dir != '\0' ? dir : nullptr;
}

// The KEY=value lines of the peer's env file; nothing when there is none.
std::map<std::string, std::string> EnvFile(const std::string& name) {
  std::map<std::string, std::string> out;
  const char* dir = PeersDir();
  if (dir == nullptr) return out;
  std::ifstream in(std::string(dir) + "/" + name + "/env");
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    // Blank lines, '#' lines and lines without '=' are skipped; the value keeps everything after
    // the first '=', so "A=b=c" gives A the value "b=c", and a repeated key keeps its last value.
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

}  // namespace

PeerSettings::PeerSettings(const std::string& name, const std::vector<std::string>& required)
    : name_(name) {
  const std::map<std::string, std::string> file = EnvFile(name);
  for (const std::string& key : required) {
    const char* value = std::getenv(key.c_str());
    const auto it = file.find(key);
    // The environment wins over the file; an empty value in both sends the key to missing_.
    if (value != nullptr && *value != '\0')
      values_[key] = value;
    else if (it != file.end() && !it->second.empty())
      values_[key] = it->second;
    else
      missing_.push_back(key);
  }
}

bool PeerSettings::Ready() const {
  if (missing_.empty()) return true;
  if (PeersDir() != nullptr) ADD_FAILURE() << WhyNot();
  return false;
}

std::string PeerSettings::WhyNot() const {
  std::string keys;
  for (const std::string& k : missing_) keys += (keys.empty() ? "" : ", ") + k;
  return "peer " + name_ + " not running (" + keys +
         " unset): scripts/test.sh starts it, or run tests/peers/" + name_ + ".sh start DIR/" +
         name_ + " and set KORVANE_PEERS_DIR=DIR";
}

std::string PeerSettings::Get(const std::string& key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

int PeerSettings::GetInt(const std::string& key) const {
  // An absent or non-numeric setting gives 0.
  return std::atoi(Get(key).c_str());
}

}  // namespace korvane::testkit

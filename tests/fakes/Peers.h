// What a test peer (tests/peers/NAME.sh) tells the tests that talk to it: the
// KEY=value lines its start leaves in DIR/env. scripts/test.sh exports them
// before the tests run; a test run by hand finds them in
// $KORVANE_PEERS_DIR/NAME/env once the peer was started there.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace korvane::testkit {

class PeerSettings {
 public:
  // The settings of peer `name`; `required` lists the keys its tests need.
  PeerSettings(const std::string& name, const std::vector<std::string>& required);

  // True when every required key has a value. Otherwise, in a run that
  // started the peers (KORVANE_PEERS_DIR set) the test is marked failed, since
  // a peer that should be there is not; in a run without them it is not.
  // Either way the caller skips with WhyNot().
  [[nodiscard]] bool Ready() const;
  std::string WhyNot() const;

  // A setting's value; empty when absent.
  std::string Get(const std::string& key) const;
  int GetInt(const std::string& key) const;

 private:
  std::string name_;
  std::vector<std::string> missing_;
  std::map<std::string, std::string> values_;
};

}  // namespace korvane::testkit

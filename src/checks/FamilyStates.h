// The one slot of the run state that holds what the check families keep
// between the tests of a run (a connection, its settings, a buffer). Each
// family defines its own state type; the run holds one of each, made empty
// on first use, and never names them.
#pragma once

#include <map>
#include <memory>

namespace korvane {

class TFamilyStates {
 public:
  TFamilyStates() = default;
  // A run's states are its own: a connection is never shared by two runs.
  TFamilyStates(const TFamilyStates&) = delete;
  TFamilyStates& operator=(const TFamilyStates&) = delete;
  TFamilyStates(TFamilyStates&&) = default;
  TFamilyStates& operator=(TFamilyStates&&) = default;

  // The state of type T, made (value-initialised) the first time it is asked for.
  template <class T>
  T& Get() {
    std::shared_ptr<void>& slot = states_[KeyOf<T>()];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  // One distinct address per state type: the key of its slot.
  template <class T>
  static const void* KeyOf() {
    static const char key = 0;
    return &key;
  }

  std::map<const void*, std::shared_ptr<void>> states_;
};

}  // namespace korvane

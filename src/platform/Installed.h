// The one instance of a platform interface that the program uses: the
// system's own, unless a test installed another (a fake clock, a fake
// station). Every installable interface goes through this one template.
#pragma once

namespace korvane::platform {

template <typename Interface, Interface& (*System)()>
class TInstalled {
 public:
  static Interface& Get() { return installed_ != nullptr ? *installed_ : System(); }
  // Installs `instance` (nullptr restores the system's); returns the previous one.
  static Interface* Set(Interface* instance) {
    Interface* previous = installed_;
    installed_ = instance;
    return previous;
  }

 private:
  static inline Interface* installed_ = nullptr;
};

}  // namespace korvane::platform

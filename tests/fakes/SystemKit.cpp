/*
 * Sets an environment variable for a scope, then restores its earlier value or removes it when the
 * scope ends.
 */
#include "SystemKit.h"

#include <cstdlib>

namespace korvane::testkit {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  SetEnv(name, value);
}

ScopedEnv::~ScopedEnv() {
  SetEnv(name_, old_ ? old_->c_str() : nullptr);
}

}  // namespace korvane::testkit

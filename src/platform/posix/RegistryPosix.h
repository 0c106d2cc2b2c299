// What the registry of this platform adds to its interface: the registry is an
// export of the keys in a file, and this is where that file lies.
#pragma once

#include <string>

namespace korvane::platform {

// The file named by KORVANE_REGISTRY_FILE when that variable is set, else
// /etc/korvane/registry.reg.
std::string RegistryFileName();

}  // namespace korvane::platform

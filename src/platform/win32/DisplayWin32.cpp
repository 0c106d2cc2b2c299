#include "platform/Display.h"

namespace korvane::platform {

// Every Windows session has a desktop a window can be shown on: a service
// without one has its own hidden desktop, where the window harms nothing.
bool DisplayConfigured() {
  return true;
}

}  // namespace korvane::platform

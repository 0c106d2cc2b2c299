#include <cstdlib>

#include "platform/Display.h"

namespace korvane::platform {

// An X display (FLTK draws through X11, XWayland included) is named by DISPLAY.
bool DisplayConfigured() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr && *name != '\0';
}

}  // namespace korvane::platform

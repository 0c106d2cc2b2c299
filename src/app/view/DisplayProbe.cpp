// FLTK ends the program when it cannot open its display, so the display is
// tried first with the windowing system's own call.
#include <X11/Xlib.h>

#include <cstdlib>

#include "app/view/KorvaneWindow.h"

namespace korvane::view {

bool DisplayAvailable() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  Display* d = XOpenDisplay(name);
  if (d == nullptr) return false;
  XCloseDisplay(d);
  return true;
}

}  // namespace korvane::view

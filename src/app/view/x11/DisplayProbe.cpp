// FLTK ends the program when it cannot open its display, so the display is
// opened here with the windowing system's own call and then handed to FLTK.
// Keeping that first connection matters: an X server resets when its last
// client leaves, and a connection opened again at that moment is refused.
#include <FL/x.H>
#include <X11/Xlib.h>

#include <cstdlib>

#include "app/view/KorvaneWindow.h"

namespace korvane::view {

bool DisplayAvailable() {
  if (fl_display != nullptr) return true;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  Display* d = XOpenDisplay(name);
  if (d == nullptr) return false;
  fl_open_display(d);
  return true;
}

}  // namespace korvane::view

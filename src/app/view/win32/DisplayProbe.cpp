// A Windows session always has a desktop to show a window on, and FLTK
// connects to it when the first window is shown: there is nothing to open
// beforehand and nothing that could fail.
#include "app/view/KorvaneWindow.h"

namespace korvane::view {

bool DisplayAvailable() {
  return true;
}

}  // namespace korvane::view

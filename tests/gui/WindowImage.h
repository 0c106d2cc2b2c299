// What a shown window looks like on the display, read back for the tests. Kept
// apart from the test files: the drawing header brings the X11 macros with it.
#pragma once

#include <FL/Fl_Window.H>

#include <vector>

namespace korvane::view {

// Draws the window now and reads it back: 3 bytes (red, green, blue) a pixel,
// rows from the top.
std::vector<unsigned char> WindowImage(Fl_Window& window);

}  // namespace korvane::view

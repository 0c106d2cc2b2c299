/*
 * Redraws and flushes so the read-back shows the current pixels, then copies FLTK's freshly
 * allocated RGB buffer into a vector and frees it.
 */
#include "WindowImage.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace korvane::view {

std::vector<unsigned char> WindowImage(Fl_Window& window) {
  window.redraw();
  Fl::flush();
  Fl::check();
  window.make_current();
  unsigned char* rgb = fl_read_image(nullptr, 0, 0, window.w(), window.h());
  std::vector<unsigned char> image(rgb, rgb + 3 * window.w() * window.h());
  delete[] rgb;
  return image;
}

}  // namespace korvane::view

// Baseline for the window's memory: the smallest FLTK program with what the
// agent's window has at its core (two tabs, a button, a list), idle until
// it is killed.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>

int main() {
  Fl_Double_Window window(569, 234, "FLTK baseline");
  Fl_Tabs tabs(0, 0, 569, 234);
  Fl_Group first(0, 25, 569, 209, "One");
  Fl_Button button(8, 33, 60, 28, "Go");
  Fl_Browser list(8, 70, 553, 150);
  list.add("line");
  first.end();
  Fl_Group second(0, 25, 569, 209, "Two");
  second.end();
  second.hide();
  tabs.end();
  window.end();
  window.show();
  return Fl::run();
}

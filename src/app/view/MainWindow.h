// The FLTK controls of the main window and their link to the model. Texts of
// the model are Windows-1252 and FLTK's are UTF-8: every text crosses here.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>

#include <cstdint>
#include <functional>
#include <string>

#include "app/Korvane01.h"

namespace korvane::view {

class TMainWindow : public IFormView {
 public:
  // The size of every text of the window, in pixels.
  static constexpr int kTextSize = 12;

  // The controls are placed from the measured widths of their texts at
  // `textSize`, so that no text runs into another whatever the fonts of the
  // system; the window is about 569 x 234 and grows only when its texts need it.
  explicit TMainWindow(TFormKorvane& form, int textSize = kTextSize);
  ~TMainWindow() override;

  // Shows the model at once: lists, labels, progress, settings holders, caption.
  void Refresh() override;

  Fl_Double_Window& Window() { return *window_; }

  // What the user's actions do; set by the loop that owns the window.
  std::function<void()> OnGo;
  std::function<void()> OnClose;

 private:
  struct Metrics;
  struct ListView {
    const TStringList* Source;
    Fl_Browser* Browser;
    uint64_t Seen = UINT64_MAX;
  };
  void Build();
  Metrics Measure() const;
  int TextWidth(const std::string& win1252) const;
  void BuildMonitoringTab(const Metrics& m, int x, int y, int w, int h);
  void BuildConfigurationTab(const Metrics& m, int x, int y, int w, int h);
  Fl_Box* AddLabel(int x, int y, int w, int h, const std::string& win1252);
  Fl_Browser* AddList(int x, int y, int w, int h);
  void ShowList(ListView& list);
  static void SetText(Fl_Widget* w, const std::string& win1252);

  TFormKorvane& form_;
  const int textSize_;
  Fl_Double_Window* window_ = nullptr;
  Fl_Box *lastExecution_ = nullptr, *nextExecution_ = nullptr;
  Fl_Progress* progress_ = nullptr;
  ListView lists_[3] = {};
  Fl_Input *editHost_ = nullptr, *editPath_ = nullptr, *editProxy_ = nullptr;
  Fl_Check_Button *cbEmail_ = nullptr, *cbWebService_ = nullptr;
  std::string shownCaption_;
};

}  // namespace korvane::view

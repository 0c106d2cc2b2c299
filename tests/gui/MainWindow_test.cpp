// The window's controls over the model, without a display: FLTK widgets can be
// built and driven through their callbacks before a window is ever shown.
#include "app/view/MainWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Tabs.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "WindowImage.h"

namespace korvane::view {
namespace {

// FLTK texts are UTF-8; the agent's narrow literals are Windows-1252.
const char* U(const char8_t* utf8) {
  return reinterpret_cast<const char*>(utf8);
}

// Every widget of type W under a group, in creation order.
template <typename W>
void Collect(Fl_Widget* w, std::vector<W*>& out) {
  if (auto* found = dynamic_cast<W*>(w)) out.push_back(found);
  if (auto* g = w->as_group())
    for (int i = 0; i < g->children(); ++i) Collect(g->child(i), out);
}
template <typename W>
std::vector<W*> All(TMainWindow& window) {
  std::vector<W*> out;
  Collect(&window.Window(), out);
  return out;
}
std::vector<std::string> Rows(Fl_Browser* b) {
  std::vector<std::string> rows;
  for (int i = 1; i <= b->size(); ++i) rows.push_back(b->text(i));
  return rows;
}
bool HasLabel(TMainWindow& window, const std::string& utf8) {
  for (auto* w : All<Fl_Widget>(window))
    if (w->label() && utf8 == w->label()) return true;
  return false;
}

class MainWindowView : public ::testing::Test {
 protected:
  TFormKorvane form;
  TMainWindow window{form};
};

TEST_F(MainWindowView, ShowsEveryControlWithItsCaption) {
  for (const char* caption :
       {"Monitoring", "Configuration", "Go", U(u8"Dernière exécution :"),
        U(u8"Prochaine exécution :"), U(u8"Résultats"), "Validation", "Perf Data", "BB Host",
        "BB External Path", "BB Web Proxy", "Send Result by e-mail", "Send Result by webservice"})
    EXPECT_TRUE(HasLabel(window, caption)) << caption;
  EXPECT_EQ(All<Fl_Browser>(window).size(), 3u);
  EXPECT_EQ(All<Fl_Input>(window).size(), 3u);
  EXPECT_EQ(All<Fl_Progress>(window).size(), 1u);
  EXPECT_NEAR(window.Window().w(), 569, 5);
  EXPECT_NEAR(window.Window().h(), 234, 5);
}

TEST_F(MainWindowView, ListsShowTheModelAsWritten) {
  form.ListBoxReturn.Add("@b&green FILE(S): \xC9T\xC9");  // "@" is no format here
  form.ListBoxReturn.Add("&red SQL:\r\nLIGNE 1\r\nLIGNE 2\r\n");
  form.ListBoxValidation.SetValue("INBOX", "True");
  form.ListBoxPerfData.SetValue("cnt", "12");
  form.Caption = "Korvane Version 1.2.3.4";
  form.LabelLastExecution.Caption = "2024-03-05 09:30:00";
  window.Refresh();

  const auto lists = All<Fl_Browser>(window);
  ASSERT_EQ(lists.size(), 3u);
  for (auto* list : lists) EXPECT_EQ(list->format_char(), 0);
  EXPECT_EQ(Rows(lists[0]), (std::vector<std::string>{U(u8"@b&green FILE(S): ÉTÉ"),
                                                      "&red SQL:", "LIGNE 1", "LIGNE 2"}));
  EXPECT_EQ(Rows(lists[1]), std::vector<std::string>{"INBOX=True"});
  EXPECT_EQ(Rows(lists[2]), std::vector<std::string>{"cnt=12"});
  EXPECT_STREQ(window.Window().label(), "Korvane Version 1.2.3.4");
  EXPECT_TRUE(HasLabel(window, "2024-03-05 09:30:00"));

  form.ListBoxReturn.Clear();
  window.Refresh();
  EXPECT_EQ(lists[0]->size(), 0);
}

// The run empties the result list after each group: the window then shows the
// last status file published, and the live lines again as a group fills it.
TEST_F(MainWindowView, ResultListShowsTheLastStatusFileOnceTheRunEmptiedIt) {
  const auto lists = All<Fl_Browser>(window);
  ASSERT_EQ(lists.size(), 3u);
  form.LastPublished.Add("POSTE1:green 2024-03-05 10:00:30");
  form.LastPublished.Add("&green FILE(S): A");
  window.Refresh();
  EXPECT_EQ(Rows(lists[0]),
            (std::vector<std::string>{"POSTE1:green 2024-03-05 10:00:30", "&green FILE(S): A"}));
  form.ListBoxReturn.Add("&red B");
  window.Refresh();
  EXPECT_EQ(Rows(lists[0]), std::vector<std::string>{"&red B"});
  form.ListBoxReturn.Clear();
  form.LastPublished.Add("---------------------------");
  window.Refresh();
  EXPECT_EQ(Rows(lists[0]).size(), 3u);
}

TEST_F(MainWindowView, ProgressBarFollowsTheModel) {
  auto* bar = All<Fl_Progress>(window).at(0);
  form.ProgressBar1.Max = 4;
  form.ProgressBar1.Position = 3;
  window.Refresh();
  EXPECT_EQ(bar->maximum(), 4.0f);
  EXPECT_EQ(bar->value(), 3.0f);
}

TEST_F(MainWindowView, EditsAndCheckBoxesAreTheSettingsHolders) {
  form.EditBB_Host.Text = "POSTE1";
  form.cbResultEmail.Checked = true;
  window.Refresh();
  const auto edits = All<Fl_Input>(window);
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_STREQ(edits[0]->value(), "POSTE1");

  // What the user types reaches the model at once, converted to Windows-1252.
  edits[1]->value(U(u8"/srv/bb/extérieur"));
  edits[1]->do_callback();
  EXPECT_EQ(form.EditBB_ExternalPath.Text, "/srv/bb/ext\xE9rieur");
  const auto boxes = All<Fl_Check_Button>(window);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->value(), 1);
  boxes[1]->value(1);
  boxes[1]->do_callback();
  EXPECT_TRUE(form.cbResultWebService.Checked);
}

TEST_F(MainWindowView, GoAndCloseReachTheirHandlers) {
  int go = 0, close = 0;
  window.OnGo = [&] { ++go; };
  window.OnClose = [&] { ++close; };
  for (auto* b : All<Fl_Button>(window))
    if (b->label() && std::string(b->label()) == "Go") b->do_callback();
  window.Window().do_callback();
  EXPECT_EQ(go, 1);
  EXPECT_EQ(close, 1);
}

// --- Layout --------------------------------------------------------------------
// The controls are placed from their texts' measured widths: at any text size,
// no text reaches into another control, and each stays inside its own box.

struct Rect {
  int X = 0, Y = 0, W = 0, H = 0;
  bool Empty() const { return W <= 0 || H <= 0; }
  bool Meets(const Rect& o) const {
    return X < o.X + o.W && o.X < X + W && Y < o.Y + o.H && o.Y < Y + H;
  }
  bool Holds(const Rect& o) const {
    return o.X >= X && o.Y >= Y && o.X + o.W <= X + W && o.Y + o.H <= Y + H;
  }
};
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << r.W << "x" << r.H << "+" << r.X << "+" << r.Y;
}
Rect Box(const Fl_Widget* w) {
  return {w->x(), w->y(), w->w(), w->h()};
}
std::string Name(const Fl_Widget* w) {
  return w->label() && *w->label()
             ? w->label()
             : "(" + std::to_string(w->x()) + "," + std::to_string(w->y()) + ")";
}

// The controls of each tab: the widgets that are no group.
std::vector<std::vector<Fl_Widget*>> TabControls(TMainWindow& window) {
  std::vector<std::vector<Fl_Widget*>> tabs;
  for (auto* tabsWidget : All<Fl_Tabs>(window)) {
    for (int i = 0; i < tabsWidget->children(); ++i) {
      std::vector<Fl_Widget*> controls;
      Fl_Group* tab = tabsWidget->child(i)->as_group();
      for (int j = 0; j < tab->children(); ++j)
        if (!tab->child(j)->as_group()) controls.push_back(tab->child(j));
      tabs.push_back(controls);
    }
  }
  return tabs;
}

// Where FLTK draws a control's label inside it, measured in the label's font.
Rect TextBox(Fl_Widget* w) {
  int tw = 0, th = 0;
  w->measure_label(tw, th);
  if (!w->label() || !*w->label()) return {};
  if (dynamic_cast<Fl_Check_Button*>(w)) {
    // The check box first, as high as the button, then the label 3 inside.
    const int side = std::min(w->w(), w->h()), d = w->h() / 6;
    return {w->x() + side - d + 3, w->y() + (w->h() - th) / 2, tw, th};
  }
  if (dynamic_cast<Fl_Button*>(w))
    return {w->x() + (w->w() - tw) / 2, w->y() + (w->h() - th) / 2, tw, th};
  // A label aligned to the left inside its box starts 3 pixels in.
  return {w->x() + 3, w->y() + (w->h() - th) / 2, tw, th};
}

class MainWindowLayout : public ::testing::TestWithParam<int> {
 protected:
  MainWindowLayout() {
    // The widest texts the run-time labels show.
    form.LabelLastExecution.Caption = "2026-12-16 01:31:46";
    form.LabelNextExecution.Caption = "2026-12-16 01:32:46";
  }
  TFormKorvane form;
};

TEST_P(MainWindowLayout, EveryTextStaysInItsOwnBoxAndBoxesDoNotMeet) {
  TMainWindow window(form, GetParam());
  window.Refresh();
  const Rect inside{0, 0, window.Window().w(), window.Window().h()};
  // The window keeps its size while the texts fit in it.
  if (GetParam() <= TMainWindow::kTextSize) {
    EXPECT_EQ(window.Window().w(), 569);
    EXPECT_EQ(window.Window().h(), 234);
  }
  const auto tabs = TabControls(window);
  ASSERT_EQ(tabs.size(), 2u);
  for (const auto& controls : tabs) {
    for (size_t i = 0; i < controls.size(); ++i) {
      Fl_Widget* a = controls[i];
      const Rect text = TextBox(a);
      EXPECT_TRUE(inside.Holds(Box(a))) << Name(a) << " " << Box(a);
      if (!text.Empty()) {
        EXPECT_TRUE(Box(a).Holds(text)) << Name(a) << ": text " << text << " box " << Box(a);
      }
      for (size_t j = i + 1; j < controls.size(); ++j)
        EXPECT_FALSE(Box(a).Meets(Box(controls[j])))
            << Name(a) << " " << Box(a) << " meets " << Name(controls[j]) << " "
            << Box(controls[j]);
    }
  }
}

// What the screen shows: the ink of each label is what disappears when its
// text is taken away. Each ink lies inside its own control, and any two are at
// least this many blank pixels apart, as a word from the next.
constexpr int kApart = 4;

class Screen {
 public:
  explicit Screen(Fl_Window& window) : window_(window) {}
  // The window as drawn once the display has settled: two reads alike (a
  // window just mapped may not be drawn yet).
  std::vector<unsigned char> Capture() {
    std::vector<unsigned char> last = WindowImage(window_);
    for (int i = 0; i < 50; ++i) {
      Fl::wait(0.02);
      std::vector<unsigned char> next = WindowImage(window_);
      if (next == last) return next;
      last = std::move(next);
    }
    ADD_FAILURE() << "the window never settled";
    return last;
  }
  // The box of the pixels that differ between two captures.
  Rect Difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) const {
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    for (int y = 0; y < window_.h(); ++y)
      for (int x = 0; x < window_.w(); ++x) {
        const size_t at = 3 * (static_cast<size_t>(y) * window_.w() + x);
        if (std::equal(&a[at], &a[at] + 3, &b[at])) continue;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    return x1 < 0 ? Rect{} : Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  void Save(const std::vector<unsigned char>& image, const std::string& name) const {
    const char* dir = std::getenv("KORVANE_ARTIFACTS_DIR");
    if (!dir) return;
    std::filesystem::create_directories(dir);
    std::ofstream out(std::string(dir) + "/" + name, std::ios::binary);
    out << "P6\n" << window_.w() << " " << window_.h() << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
  }

 private:
  Fl_Window& window_;
};

TEST_P(MainWindowLayout, ScreenShowsEveryTextApart) {
  TMainWindow window(form, GetParam());
  window.Refresh();
  window.Window().show();
  for (int i = 0; i < 100 && !window.Window().visible(); ++i) Fl::wait(0.05);
  ASSERT_TRUE(window.Window().visible());
  Screen screen(window.Window());
  auto* tabsWidget = All<Fl_Tabs>(window).at(0);
  const auto tabs = TabControls(window);
  const char* const tabNames[] = {"monitoring", "configuration"};
  for (int t = 0; t < tabsWidget->children(); ++t) {
    tabsWidget->value(tabsWidget->child(t));
    const std::vector<unsigned char> shown = screen.Capture();
    screen.Save(shown, "korvane-view-" + std::to_string(GetParam()) + "-" + tabNames[t] + ".ppm");
    std::vector<std::pair<std::string, Rect>> inks;
    for (Fl_Widget* w : tabs[t]) {
      if (!w->label() || !*w->label()) continue;
      const std::string text = w->label();
      w->copy_label("");
      const Rect ink = screen.Difference(shown, screen.Capture());
      w->copy_label(text.c_str());
      EXPECT_FALSE(ink.Empty()) << text << " is not on the screen";
      EXPECT_TRUE(Box(w).Holds(ink)) << text << ": ink " << ink << " box " << Box(w);
      inks.emplace_back(text, ink);
    }
    for (size_t i = 0; i < inks.size(); ++i)
      for (size_t j = i + 1; j < inks.size(); ++j) {
        const Rect &a = inks[i].second, &b = inks[j].second;
        const int apart =
            std::max({b.X - (a.X + a.W), a.X - (b.X + b.W), b.Y - (a.Y + a.H), a.Y - (b.Y + b.H)});
        EXPECT_GE(apart, kApart) << inks[i].first << " " << a << " and " << inks[j].first << " "
                                 << b;
      }
    if (t == 0) {
      const auto find = [&](const std::string& text) {
        for (const auto& [label, ink] : inks)
          if (label == text) return ink;
        ADD_FAILURE() << text << " not found";
        return Rect{};
      };
      // The last run time and "Résultats" share a row, the time first.
      const Rect time = find("2026-12-16 01:31:46"), results = find(U(u8"Résultats"));
      EXPECT_TRUE(time.Y < results.Y + results.H && results.Y < time.Y + time.H);
      EXPECT_GE(results.X - (time.X + time.W), kApart) << time << " " << results;
    }
  }
  window.Window().hide();
}

INSTANTIATE_TEST_SUITE_P(TextSizes, MainWindowLayout, ::testing::Values(12, 20));

}  // namespace
}  // namespace korvane::view

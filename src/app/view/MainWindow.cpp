#include "app/view/MainWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>

#include "base/Win1252.h"

namespace korvane::view {

namespace {

constexpr int kWidth = 569, kHeight = 234, kTabBar = 25;

void EditChanged(Fl_Widget* w, void* holder) {
  static_cast<TEdit*>(holder)->Text = Utf8ToWin1252(static_cast<Fl_Input*>(w)->value());
}

void CheckChanged(Fl_Widget* w, void* holder) {
  static_cast<TCheckBox*>(holder)->Checked = static_cast<Fl_Check_Button*>(w)->value() != 0;
}

}  // namespace

TMainWindow::TMainWindow(TFormKorvane& form) : form_(form) {
  Build();
}

TMainWindow::~TMainWindow() {
  if (form_.View == this) form_.View = nullptr;
  delete window_;
}

void TMainWindow::SetText(Fl_Widget* w, const std::string& win1252) {
  w->copy_label(Win1252ToUtf8(win1252).c_str());
}

Fl_Box* TMainWindow::AddLabel(int x, int y, int w, int h, const std::string& win1252) {
  auto* box = new Fl_Box(x, y, w, h);
  box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  box->labelsize(12);
  SetText(box, win1252);
  return box;
}

Fl_Browser* TMainWindow::AddList(int x, int y, int w, int h) {
  auto* list = new Fl_Browser(x, y, w, h);
  // Result lines may begin with "@", which the list would read as a format.
  list->format_char(0);
  list->textsize(12);
  return list;
}

Fl_Input* TMainWindow::AddEdit(int x, int y, const std::string& caption, TEdit& holder) {
  AddLabel(x, y, 120, 24, caption);
  auto* edit = new Fl_Input(x + 130, y, 400, 24);
  edit->when(FL_WHEN_CHANGED);
  edit->callback(EditChanged, &holder);
  return edit;
}

void TMainWindow::Build() {
  window_ = new Fl_Double_Window(kWidth, kHeight);
  window_->xclass("Korvane");
  auto* tabs = new Fl_Tabs(0, 0, kWidth, kHeight);
  BuildMonitoringTab(0, kTabBar, kWidth, kHeight - kTabBar);
  BuildConfigurationTab(0, kTabBar, kWidth, kHeight - kTabBar);
  tabs->end();
  window_->resizable(tabs);
  window_->end();
  window_->callback(
      [](Fl_Widget*, void* self) {
        // Escape closes an FLTK window by default; this one closes only on request.
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        auto* me = static_cast<TMainWindow*>(self);
        if (me->OnClose) me->OnClose();
      },
      this);
  Refresh();
}

void TMainWindow::BuildMonitoringTab(int x, int y, int w, int h) {
  auto* tab = new Fl_Group(x, y, w, h, "Monitoring");
  auto* go = new Fl_Button(x + 8, y + 8, 60, 28, "Go");
  go->callback(
      [](Fl_Widget*, void* self) {
        auto* me = static_cast<TMainWindow*>(self);
        if (me->OnGo) me->OnGo();
      },
      this);
  AddLabel(x + 76, y + 6, 132, 16, "Dernière exécution :");
  lastExecution_ = AddLabel(x + 210, y + 6, 126, 16, "");
  AddLabel(x + 76, y + 22, 132, 16, "Prochaine exécution :");
  nextExecution_ = AddLabel(x + 210, y + 22, 126, 16, "");
  AddLabel(x + 342, y + 6, 62, 16, "Résultats");
  progress_ = new Fl_Progress(x + 406, y + 8, w - 414, 14);
  lists_[0] = {&form_.ListBoxReturn, AddList(x + 8, y + 42, w - 16, 74)};
  AddLabel(x + 8, y + 118, 100, 16, "Validation");
  AddLabel(x + w / 2 + 4, y + 118, 100, 16, "Perf Data");
  lists_[1] = {&form_.ListBoxValidation, AddList(x + 8, y + 134, w / 2 - 12, h - 140)};
  lists_[2] = {&form_.ListBoxPerfData, AddList(x + w / 2 + 4, y + 134, w / 2 - 12, h - 140)};
  tab->end();
}

void TMainWindow::BuildConfigurationTab(int x, int y, int w, int h) {
  auto* tab = new Fl_Group(x, y, w, h, "Configuration");
  editHost_ = AddEdit(x + 8, y + 12, "BB Host", form_.EditBB_Host);
  editPath_ = AddEdit(x + 8, y + 42, "BB External Path", form_.EditBB_ExternalPath);
  editProxy_ = AddEdit(x + 8, y + 72, "BB Web Proxy", form_.EditBB_WebProxy);
  cbEmail_ = new Fl_Check_Button(x + 138, y + 108, 300, 22, "Send Result by e-mail");
  cbEmail_->callback(CheckChanged, &form_.cbResultEmail);
  cbWebService_ = new Fl_Check_Button(x + 138, y + 134, 300, 22, "Send Result by webservice");
  cbWebService_->callback(CheckChanged, &form_.cbResultWebService);
  tab->end();
  tab->hide();
}

void TMainWindow::ShowList(ListView& list) {
  if (list.Seen == list.Source->ChangeCount()) return;
  list.Seen = list.Source->ChangeCount();
  list.Browser->clear();
  // A block of several lines (a query listing, ended by CR LF) shows as its lines.
  for (const std::string& item : list.Source->Items()) {
    std::string_view rest = item;
    if (rest.ends_with("\r\n")) rest.remove_suffix(2);
    for (size_t start = 0;;) {
      const size_t end = rest.find("\r\n", start);
      list.Browser->add(Win1252ToUtf8(rest.substr(start, end - start)).c_str());
      if (end == std::string_view::npos) break;
      start = end + 2;
    }
  }
  list.Browser->bottomline(list.Browser->size());
}

void TMainWindow::Refresh() {
  if (shownCaption_ != form_.Caption) {
    shownCaption_ = form_.Caption;
    window_->copy_label(Win1252ToUtf8(shownCaption_).c_str());
  }
  SetText(lastExecution_, form_.LabelLastExecution.Caption);
  SetText(nextExecution_, form_.LabelNextExecution.Caption);
  progress_->minimum(0);
  progress_->maximum(static_cast<float>(form_.ProgressBar1.Max > 0 ? form_.ProgressBar1.Max : 1));
  progress_->value(static_cast<float>(form_.ProgressBar1.Position));
  for (ListView& list : lists_) ShowList(list);
  // The run may change the holders too (the forwarding switches).
  for (Fl_Input* edit : {editHost_, editPath_, editProxy_}) {
    const std::string& text = static_cast<TEdit*>(edit->user_data())->Text;
    if (Utf8ToWin1252(edit->value()) != text) edit->value(Win1252ToUtf8(text).c_str());
  }
  cbEmail_->value(form_.cbResultEmail.Checked ? 1 : 0);
  cbWebService_->value(form_.cbResultWebService.Checked ? 1 : 0);
  // A run keeps the event loop busy: draw now so the lists show as they fill.
  Fl::flush();
}

}  // namespace korvane::view

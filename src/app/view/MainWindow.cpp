#include "app/view/MainWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "base/Win1252.h"

namespace korvane::view {

namespace {

constexpr int kWidth = 569, kHeight = 234;
constexpr int kMargin = 8, kGap = 8, kSmallGap = 4;
// FLTK draws a label aligned to a side this far inside its box, on both sides.
constexpr int kLabelInset = 3;
// The filled part of the progress bar: the green of the system's own bars.
const Fl_Color kProgressColour = fl_rgb_color(0x06, 0xB0, 0x25);
// The least room left to the progress bar and to an edit.
constexpr int kMinProgress = 60, kMinEdit = 200;

const char* const kLastCaption = "Dernière exécution :";
const char* const kNextCaption = "Prochaine exécution :";
const char* const kResultsCaption = "Résultats";
const char* const kEditCaptions[] = {"BB Host", "BB External Path", "BB Web Proxy"};
const char* const kEmailCaption = "Send Result by e-mail";
const char* const kWebServiceCaption = "Send Result by webservice";

void EditChanged(Fl_Widget* w, void* holder) {
  static_cast<TEdit*>(holder)->Text = Utf8ToWin1252(static_cast<Fl_Input*>(w)->value());
}

void CheckChanged(Fl_Widget* w, void* holder) {
  static_cast<TCheckBox*>(holder)->Checked = static_cast<Fl_Check_Button*>(w)->value() != 0;
}

}  // namespace

// The sizes the texts need at the window's text size, in pixels.
struct TMainWindow::Metrics {
  int Line = 0;    // height of a line of text
  int Row = 0;     // height of a label row
  int TabBar = 0;  // height of the tabs' captions
  int GoW = 0, GoH = 0;
  int CaptionW = 0;  // box of the wider of the two run-time captions
  int TimeW = 0;     // box of a run time
  int ResultsW = 0;  // box of "Résultats"
  int MinList = 0;   // a list showing two lines
  int EditCaptionW = 0;
  int EditH = 0;
  int EmailW = 0, WebServiceW = 0;

  // The least size of each tab's inside.
  int MonitoringW() const {
    return kMargin + GoW + kGap + CaptionW + TimeW + kGap + ResultsW + kSmallGap + kMinProgress +
           kMargin;
  }
  // Go and the two label rows beside it, with the room below them.
  int HeaderH() const { return std::max(8 + GoH, 6 + 2 * Row) + 4; }
  int MonitoringH() const { return HeaderH() + 2 * MinList + Row + 2 + 6; }
  int ConfigurationW() const {
    return kMargin + std::max({EditCaptionW + kGap + kMinEdit, EmailW, WebServiceW}) + kMargin;
  }
  int ConfigurationH() const { return 12 + 3 * (EditH + 6) + 2 * (EditH + 4) + 6; }
};

TMainWindow::TMainWindow(TFormKorvane& form, int textSize) : form_(form), textSize_(textSize) {
  Build();
}

TMainWindow::~TMainWindow() {
  if (form_.View == this) form_.View = nullptr;
  delete window_;
}

void TMainWindow::SetText(Fl_Widget* w, const std::string& win1252) {
  w->copy_label(Win1252ToUtf8(win1252).c_str());
}

int TMainWindow::TextWidth(const std::string& win1252) const {
  fl_font(FL_HELVETICA, textSize_);
  int w = 0, h = 0;
  fl_measure(Win1252ToUtf8(win1252).c_str(), w, h, 0);
  return w;
}

TMainWindow::Metrics TMainWindow::Measure() const {
  const auto labelBox = [this](const std::string& text) {
    return TextWidth(text) + 2 * kLabelInset + 1;
  };
  Metrics m;
  fl_font(FL_HELVETICA, textSize_);
  m.Line = fl_height();
  m.Row = m.Line + 2;
  m.TabBar = std::max(25, m.Line + 10);
  m.GoW = std::max(60, TextWidth("Go") + 24);
  m.GoH = std::max(28, m.Line + 12);
  m.CaptionW = std::max(labelBox(kLastCaption), labelBox(kNextCaption));
  // A run time is "yyyy-mm-dd hh:nn:ss"; digits need not all be as wide.
  for (char digit = '0'; digit <= '9'; ++digit) {
    std::string sample = "0000-00-00 00:00:00";
    for (char& c : sample)
      if (c == '0') c = digit;
    m.TimeW = std::max(m.TimeW, labelBox(sample));
  }
  m.ResultsW = labelBox(kResultsCaption);
  // A list line is the text's height and the list's spacing; the frame takes 4.
  m.MinList = 2 * (m.Line + 2) + 6;
  for (const char* caption : kEditCaptions)
    m.EditCaptionW = std::max(m.EditCaptionW, labelBox(caption));
  m.EditH = std::max(24, m.Line + 8);
  // A check button draws its box as high as the button before its label.
  m.EmailW = TextWidth(kEmailCaption) + (m.EditH - 2) + 2 * kLabelInset + 8;
  m.WebServiceW = TextWidth(kWebServiceCaption) + (m.EditH - 2) + 2 * kLabelInset + 8;
  return m;
}

Fl_Box* TMainWindow::AddLabel(int x, int y, int w, int h, const std::string& win1252) {
  auto* box = new Fl_Box(x, y, w, h);
  box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  box->labelsize(textSize_);
  SetText(box, win1252);
  return box;
}

Fl_Browser* TMainWindow::AddList(int x, int y, int w, int h) {
  auto* list = new Fl_Browser(x, y, w, h);
  // Result lines may begin with "@", which the list would read as a format.
  list->format_char(0);
  list->textsize(textSize_);
  return list;
}

void TMainWindow::Build() {
  const Metrics m = Measure();
  const int width = std::max({kWidth, m.MonitoringW(), m.ConfigurationW()});
  const int height = m.TabBar + std::max({kHeight - m.TabBar, m.MonitoringH(), m.ConfigurationH()});
  window_ = new Fl_Double_Window(width, height);
  window_->xclass("Korvane");
  auto* tabs = new Fl_Tabs(0, 0, width, height);
  BuildMonitoringTab(m, 0, m.TabBar, width, height - m.TabBar);
  BuildConfigurationTab(m, 0, m.TabBar, width, height - m.TabBar);
  tabs->end();
  window_->resizable(tabs);
  // Smaller, the texts would run into one another again.
  window_->size_range(width, height);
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

void TMainWindow::BuildMonitoringTab(const Metrics& m, int x, int y, int w, int h) {
  auto* tab = new Fl_Group(x, y, w, h, "Monitoring");
  tab->labelsize(textSize_);
  auto* go = new Fl_Button(x + kMargin, y + 8, m.GoW, m.GoH, "Go");
  go->labelsize(textSize_);
  go->callback(
      [](Fl_Widget*, void* self) {
        auto* me = static_cast<TMainWindow*>(self);
        if (me->OnGo) me->OnGo();
      },
      this);
  // Two rows beside Go: each caption, then its run time; "Résultats" and the
  // progress bar follow the first.
  const int captionX = x + kMargin + m.GoW + kGap;
  const int timeX = captionX + m.CaptionW;
  const int resultsX = timeX + m.TimeW + kGap;
  const int progressX = resultsX + m.ResultsW + kSmallGap;
  const int row1 = y + 6, row2 = row1 + m.Row;
  AddLabel(captionX, row1, m.CaptionW, m.Row, kLastCaption);
  lastExecution_ = AddLabel(timeX, row1, m.TimeW, m.Row, "");
  AddLabel(captionX, row2, m.CaptionW, m.Row, kNextCaption);
  nextExecution_ = AddLabel(timeX, row2, m.TimeW, m.Row, "");
  AddLabel(resultsX, row1, m.ResultsW, m.Row, kResultsCaption);
  progress_ = new Fl_Progress(progressX, row1 + 2, x + w - kMargin - progressX, m.Row - 4);
  progress_->selection_color(kProgressColour);

  // The result list above, the validation and performance lists below with
  // their captions; the two share what the header leaves.
  const int listTop = y + m.HeaderH();
  const int room = (y + h - 6) - listTop - (m.Row + 2);
  const int returnH = room - room / 2;
  lists_[0] = {&form_.ListBoxReturn, AddList(x + kMargin, listTop, w - 2 * kMargin, returnH)};
  const int captionsY = listTop + returnH + 2;
  const int halfW = w / 2 - kMargin - 4;
  const int rightX = x + w / 2 + 4;
  AddLabel(x + kMargin, captionsY, halfW, m.Row, "Validation");
  AddLabel(rightX, captionsY, halfW, m.Row, "Perf Data");
  const int listsY = captionsY + m.Row;
  lists_[1] = {&form_.ListBoxValidation, AddList(x + kMargin, listsY, halfW, y + h - 6 - listsY)};
  lists_[2] = {&form_.ListBoxPerfData, AddList(rightX, listsY, halfW, y + h - 6 - listsY)};
  tab->end();
}

void TMainWindow::BuildConfigurationTab(const Metrics& m, int x, int y, int w, int h) {
  auto* tab = new Fl_Group(x, y, w, h, "Configuration");
  tab->labelsize(textSize_);
  const int editX = x + kMargin + m.EditCaptionW + kGap;
  Fl_Input** edits[] = {&editHost_, &editPath_, &editProxy_};
  TEdit* holders[] = {&form_.EditBB_Host, &form_.EditBB_ExternalPath, &form_.EditBB_WebProxy};
  int rowY = y + 12;
  for (int i = 0; i < 3; ++i, rowY += m.EditH + 6) {
    AddLabel(x + kMargin, rowY, m.EditCaptionW, m.EditH, kEditCaptions[i]);
    auto* edit = new Fl_Input(editX, rowY, x + w - kMargin - editX, m.EditH);
    edit->textsize(textSize_);
    edit->when(FL_WHEN_CHANGED);
    edit->callback(EditChanged, holders[i]);
    *edits[i] = edit;
  }
  const auto addCheck = [&](int checkY, int checkW, const char* caption, TCheckBox& holder) {
    auto* check = new Fl_Check_Button(editX, checkY, checkW, m.EditH - 2);
    check->labelsize(textSize_);
    SetText(check, caption);
    check->callback(CheckChanged, &holder);
    return check;
  };
  const int checksY = rowY;
  cbEmail_ = addCheck(checksY, m.EmailW, kEmailCaption, form_.cbResultEmail);
  cbWebService_ =
      addCheck(checksY + m.EditH + 4, m.WebServiceW, kWebServiceCaption, form_.cbResultWebService);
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
  // Once the run has emptied the result list, the last status file published
  // stands in its place rather than a blank list.
  const TStringList* results =
      form_.ListBoxReturn.Empty() ? &form_.LastPublished : &form_.ListBoxReturn;
  if (lists_[0].Source != results) lists_[0] = {results, lists_[0].Browser};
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

// The window's controls over the model, without a display: FLTK widgets can be
// built and driven through their callbacks before a window is ever shown.
#include "app/view/MainWindow.h"

#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace korvane::view

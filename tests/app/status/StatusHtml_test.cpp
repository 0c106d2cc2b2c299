// The status page: every text escaped, the pieces in their places, UTF-8.
#include "app/status/StatusHtml.h"

#include <gtest/gtest.h>

#include "base/DateTime.h"

namespace korvane {
namespace {

// &, <, >, " and ' become entities, and other control bytes and DEL become \xNN in upper-case hex,
// while tab, CR and LF stay. An entity already in the text is escaped again. The control-byte case
// is built with its length, 23, so the NUL is kept.
TEST(HtmlText, EscapesMarkupAndShowsControlCharacters) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain é", "plain é"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"a & b \"c\"", "a &amp; b &quot;c&quot;"},
      {"&amp;", "&amp;amp;"},
      {std::string("nul\0bell\x07 esc\x1b[31m del\x7f", 23),
       "nul\\x00bell\\x07 esc\\x1B[31m del\\x7F"},
      {"tab\tcr\rlf\n", "tab\tcr\rlf\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlText(c.in), c.out) << c.in;
}

// Every text holds markup so the page test can see each spot escaped: the group name tries to
// close an attribute and open an img tag, and the second group's colour is one the page has no
// class for.
TStatusSnapshot Sample() {
  TStatusSnapshot s;
  s.Caption = "Korvane Version 1.0.0.1";
  s.Host = "POSTE<1>";
  s.LastRun = "2024-03-05 10:25:00";
  s.NextRun = "2024-03-05 10:26:00";
  TPublishedStatus g{
      "disque\"><img src=x>", "red", EncodeDateTime({2024, 3, 5, 10, 25, 0, 0}), {}, {}};
  g.Lines.Add("POSTE<1>:red 2024-03-05 10:25:00");
  g.Lines.Add("&red Espace libre C: 3 % <b>");
  s.Groups = {g, {"mémoire", "purple", TDateTime(), {}, {}}};
  s.Validation = {"ServeurOK=True", "Base<1>=False"};
  s.LogTail = {"2024-03-05 10:25:00 [005] Erreur sur bGo.Click:<x>"};
  return s;
}

// Each piece must appear verbatim. Together they cover the head with its 60 s refresh, the title
// and heading, the group row whose fourth cell shows the same 10:26:00 as NextRun, the validations
// split at '=' into two cells, and the log tail.
TEST(StatusPage, PiecesInTheirPlacesEscaped) {
  const std::string html = StatusPageHtml(Sample());
  const char* pieces[] = {
      "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"refresh\" content=\"60\">\n",
      "<title>POSTE&lt;1&gt; - Korvane</title>\n",
      "<h1>POSTE&lt;1&gt;</h1>\n<p>Korvane Version 1.0.0.1<br>\nDernier cycle : 2024-03-05 "
      "10:25:00<br>\nProchain cycle : 2024-03-05 10:26:00</p>\n",
      "<tr><td>disque&quot;&gt;&lt;img src=x&gt;</td><td><span class=\"c red\"></span> red</td>"
      "<td>2024-03-05 10:25:00</td><td>2024-03-05 10:26:00</td><td><pre>POSTE&lt;1&gt;:red "
      "2024-03-05 10:25:00\n&amp;red Espace libre C: 3 % &lt;b&gt;\n</pre></td></tr>\n",
      // An unknown colour gets no class of its own.
      "<tr><td>m\xC3\xA9moire</td><td><span class=\"c unknown\"></span> purple</td>",
      "<tr><td>ServeurOK</td><td>True</td></tr>\n<tr><td>Base&lt;1&gt;</td><td>False</td></tr>\n",
      "<h2>Journal</h2>\n<pre>2024-03-05 10:25:00 [005] Erreur sur bGo.Click:&lt;x&gt;\n</pre>\n"
      "</body>\n</html>\n",
  };
  for (const char* piece : pieces) EXPECT_NE(html.find(piece), std::string::npos) << piece;
  // Nothing active: no script, no form, no link, no image.
  for (const char* active : {"<script", "<form", "<a ", "<img", "<iframe", "href="})
    EXPECT_EQ(html.find(active), std::string::npos) << active;
}

// With no groups and no validations the page puts a sentence in their place, and a running tick
// adds "(en cours)" after the last run.
TEST(StatusPage, SaysWhenNothingWasPublished) {
  TStatusSnapshot s;
  s.TickRunning = true;
  s.LastRun = "2024-03-05 10:25:00";
  const std::string html = StatusPageHtml(s);
  EXPECT_NE(html.find("Dernier cycle : 2024-03-05 10:25:00 (en cours)"), std::string::npos);
  EXPECT_NE(html.find("<p>Aucun fichier de statut publi\xC3\xA9 depuis le d\xC3\xA9marrage.</p>"),
            std::string::npos);
  EXPECT_NE(html.find("<h2>Validations</h2>\n<p>Aucune.</p>"), std::string::npos);
}

}  // namespace
}  // namespace korvane

/*
 * Builds the status page as one HTML string. StatusPageHtml writes the fixed head, then the host
 * and cycle lines, the groups table, the validations table and the log tail, passing every text
 * from the snapshot through HtmlText. Only at the end is the whole document converted from
 * Windows-1252 to UTF-8.
 */
#include "app/status/StatusHtml.h"

#include <cstdio>

#include "base/PeerText.h"
#include "base/Win1252.h"

namespace korvane {
namespace {

// The colours a status file can have; anything else shows as grey.
std::string ColourClass(const std::string& colour) {
  // Returns the CSS class for the colour dot; every colour but these three maps to the grey
  // "unknown" class.
  return colour == "green" || colour == "yellow" || colour == "red" ? colour : "unknown";
}

// The head is left open: StatusPageHtml adds the title and closes it. Style is inline only, the
// one thing the security headers allow.
constexpr const char* kHead =
    "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"refresh\" content=\"60\">\n"
    "<meta name=\"viewport\" content=\"width=device-width\">\n"
    "<style>\n"
    "body{font-family:sans-serif;margin:1em 2em;color:#222}\n"
    "table{border-collapse:collapse;margin-bottom:1.5em}\n"
    "th,td{border:1px solid #bbb;padding:.3em .6em;text-align:left;vertical-align:top}\n"
    "pre{margin:0;font-size:.9em;white-space:pre-wrap}\n"
    ".c{display:inline-block;width:1em;height:1em;border-radius:50%;vertical-align:middle}\n"
    ".green{background:#2a2}.yellow{background:#ec0}.red{background:#d22}"
    ".unknown{background:#999}\n"
    "</style>\n";

// Cells are inserted as given, so each caller passes text already escaped by HtmlText or markup
// built from ColourClass.
void Row(std::string& html, std::initializer_list<std::string> cells) {
  html += "<tr>";
  for (const std::string& cell : cells) html += "<td>" + cell + "</td>";
  html += "</tr>\n";
}

void Groups(std::string& html, const TStatusSnapshot& s) {
  html += "<h2>Groupes de sortie</h2>\n";
  // With no groups, a sentence takes the place of the table.
  if (s.Groups.empty()) {
    html += "<p>Aucun fichier de statut publié depuis le démarrage.</p>\n";
    return;
  }
  html +=
      "<table>\n<tr><th>Groupe</th><th>Couleur</th><th>Dernière exécution</th>"
      "<th>Prochaine exécution</th><th>Statut</th></tr>\n";
  for (const TPublishedStatus& g : s.Groups) {
    std::string lines;
    for (const std::string& line : g.Lines.Items()) lines += HtmlText(line) + "\n";
    const std::string colour = ColourClass(g.Colour);
    Row(html, {HtmlText(g.Name), "<span class=\"c " + colour + "\"></span> " + HtmlText(g.Colour),
               HtmlText(DateTimeToStr(g.Time)), HtmlText(s.NextRun), "<pre>" + lines + "</pre>"});
  }
  html += "</table>\n";
}

void Validation(std::string& html, const TStatusSnapshot& s) {
  html += "<h2>Validations</h2>\n";
  if (s.Validation.empty()) {
    html += "<p>Aucune.</p>\n";
    return;
  }
  html += "<table>\n<tr><th>Nom</th><th>Résultat</th></tr>\n";
  for (const std::string& entry : s.Validation)
    Row(html, {HtmlText(TStringList::NameOf(entry)), HtmlText(TStringList::ValueOf(entry))});
  html += "</table>\n";
}

}  // namespace

std::string HtmlText(std::string_view text) {
  constexpr std::string_view kMarkup = "&<>\"'";
  // kReferences[k] replaces kMarkup[k], so the two must stay in the same order. Example: "a<b"
  // becomes "a&lt;b".
  constexpr const char* kReferences[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (const size_t k = kMarkup.find(c); k != std::string_view::npos) {
      out += kReferences[k];
    } else if (IsControlCharacter(c) && c != '\t' && c != '\r' && c != '\n') {
      char hex[8];
      // Example: byte 0x1B becomes the four visible characters \x1B.
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string StatusPageHtml(const TStatusSnapshot& s) {
  std::string html = kHead;
  html += "<title>" + HtmlText(s.Host) + " - Korvane</title>\n</head>\n<body>\n";
  html += "<h1>" + HtmlText(s.Host) + "</h1>\n";
  html += "<p>" + HtmlText(s.Caption) + "<br>\nDernier cycle : " + HtmlText(s.LastRun) +
          (s.TickRunning ? " (en cours)" : "") + "<br>\nProchain cycle : " + HtmlText(s.NextRun) +
          "</p>\n";
  Groups(html, s);
  Validation(html, s);
  html += "<h2>Journal</h2>\n<pre>";
  for (const std::string& line : s.LogTail) html += HtmlText(line) + "\n";
  html += "</pre>\n</body>\n</html>\n";
  // Conversion happens only here, so HtmlText and every text before it work in Windows-1252.
  return Win1252ToUtf8(html);
}

}  // namespace korvane

/*
 * Turns a status snapshot into the text that metric scrapers read. Families builds one list of
 * families: the agent's figures, then one colour sample per group and its numeric performance
 * entries. LabelValue escapes the label values and IsPlainNumber filters the entry values.
 * MetricsText writes that list in the chosen form and converts the result from Windows-1252 to
 * UTF-8. MetricsFormFor and MetricsContentType pick the form from an Accept header and give its
 * Content-Type.
 */
#include "app/status/Metrics.h"

#include <cctype>
#include <cstdio>
#include <set>
#include <vector>

#include "base/PeerText.h"
#include "base/Win1252.h"

namespace korvane {
namespace {

enum class TKind { Counter, Gauge };

struct TSample {
  std::string Labels;  // {name="value",...} or empty
  std::string Value;
};

struct TFamily {
  std::string Name;  // without "_total"
  TKind Kind;
  std::string Help;  // ASCII, no \ nor LF
  std::vector<TSample> Samples;
};

// Moves `i` past ASCII digits and is true only when it passed at least one; on false, `i` is
// unchanged.
bool Digits(std::string_view text, size_t& i) {
  const size_t start = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  return i > start;
}

// A control character as the visible text \xHH, its backslash escaped: the
// formats know no other escape inside a label value.
std::string ControlShown(char c) {
  char text[8];
  // Example: byte 0x07 becomes the text \\x07. The doubled backslash means a reader that unescapes
  // the value gets the literal \x07.
  std::snprintf(text, sizeof text, "\\\\x%02X", static_cast<unsigned char>(c));
  return text;
}

std::string Whole(uint64_t n) {
  return std::to_string(n);
}

std::string Seconds(double s) {
  char text[32];
  // Example: 0.12345 gives "0.123", and a negative duration gives "0.000".
  std::snprintf(text, sizeof text, "%.3f", s < 0 ? 0.0 : s);
  return text;
}

int ColourValue(const std::string& colour) {
  if (colour == "green") return 0;
  if (colour == "yellow") return 1;
  if (colour == "red") return 2;
  // Any other colour, the empty one included, is 3, a value the help text does not list.
  return 3;
}

std::vector<TFamily> Families(const TStatusSnapshot& s) {
  const TAgentFigures& f = s.Figures;
  // Five families with one unlabelled sample each, written in this order before the per-group
  // ones.
  std::vector<TFamily> families = {
      {"korvane_ticks",
       TKind::Counter,
       "Ticks of the agent since start-up.",
       {{"", Whole(f.Ticks)}}},
      {"korvane_last_tick_duration_seconds",
       TKind::Gauge,
       "How long the last tick took.",
       {{"", Seconds(f.LastTickSeconds)}}},
      {"korvane_errors",
       TKind::Counter,
       "Log lines at error level (5) or below since start-up.",
       {{"", Whole(s.ErrorLines)}}},
      {"korvane_status_files_written",
       TKind::Counter,
       "Status files put in place since start-up.",
       {{"", Whole(f.StatusFilesWritten)}}},
      {"korvane_forwarding_failures",
       TKind::Counter,
       "Status files that could not be passed on since start-up.",
       {{"", Whole(f.ForwardingFailures)}}},
  };
  TFamily colours{"korvane_group_status",
                  TKind::Gauge,
                  "Colour of the last status file of each group: 0 green, 1 yellow, 2 red.",
                  {}};
  TFamily perf{
      "korvane_perf", TKind::Gauge, "Performance entries of the last run of each group.", {}};
  for (const TPublishedStatus& g : s.Groups) {
    const std::string group = "group=\"" + LabelValue(g.Name) + "\"";
    colours.Samples.push_back({"{" + group + "}", std::to_string(ColourValue(g.Colour))});
    // `seen` is per group, so the same entry name in two groups gives two samples.
    std::set<std::string> seen;
    for (const std::string& entry : g.PerfData.Items()) {
      const std::string name(TStringList::NameOf(entry));
      const std::string_view value = TStringList::ValueOf(entry);
      // Through short-circuit, a name enters `seen` only with a plain-number value. So "load=n/a"
      // followed by "load=0.5" keeps 0.5.
      if (!IsPlainNumber(value) || !seen.insert(name).second) continue;
      perf.Samples.push_back(
          {"{" + group + ",entry=\"" + LabelValue(name) + "\"}", std::string(value)});
    }
  }
  // Both families are added even with no groups, so their HELP and TYPE lines appear without
  // samples.
  families.push_back(std::move(colours));
  families.push_back(std::move(perf));
  return families;
}

}  // namespace

TMetricsForm MetricsFormFor(std::string_view accept) {
  const std::string lower = LowerCase(accept);
  // The text is lowered first, and OpenMetrics is tested first, so a header naming both forms gets
  // OpenMetrics.
  if (lower.find("application/openmetrics-text") != std::string::npos)
    return TMetricsForm::OpenMetrics;
  if (lower.find("text/plain") != std::string::npos) return TMetricsForm::PrometheusText;
  return TMetricsForm::OpenMetrics;
}

const char* MetricsContentType(TMetricsForm form) {
  return form == TMetricsForm::OpenMetrics
             ? "application/openmetrics-text; version=1.0.0; charset=utf-8"
             : "text/plain; version=0.0.4; charset=utf-8";
}

std::string LabelValue(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else if (IsControlCharacter(c))
      out += ControlShown(c);
    else
      out += c;
  }
  return out;
}

bool IsPlainNumber(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // Examples: "+1.5e-3" and "1." pass; ".5", "1e" and "" fail.
  if (!Digits(text, i)) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    Digits(text, i);
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (!Digits(text, i)) return false;
  }
  return i == text.size();
}

std::string MetricsText(const TStatusSnapshot& snapshot, TMetricsForm form) {
  const bool open = form == TMetricsForm::OpenMetrics;
  std::string out;
  for (const TFamily& family : Families(snapshot)) {
    const bool counter = family.Kind == TKind::Counter;
    // Example: korvane_ticks gives the sample "korvane_ticks_total 42". Its metadata is "# TYPE
    // korvane_ticks counter" in OpenMetrics and "# TYPE korvane_ticks_total counter" in the older
    // form.
    const std::string sample = family.Name + (counter ? "_total" : "");
    const std::string meta = open ? family.Name : sample;
    out += "# HELP " + meta + " " + family.Help + "\n";
    out += "# TYPE " + meta + (counter ? " counter\n" : " gauge\n");
    for (const TSample& s : family.Samples) out += sample + s.Labels + " " + s.Value + "\n";
  }
  // Only OpenMetrics ends with "# EOF".
  if (open) out += "# EOF\n";
  // Conversion happens once, at the end, so the label escaping above works on Windows-1252 bytes.
  return Win1252ToUtf8(out);
}

}  // namespace korvane

// The metrics in both text forms, byte for byte, from one snapshot.
#include "app/status/Metrics.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// One snapshot serves both golden texts. "libre=abc" and "vide=" have no plain number, and the
// second "C:" repeats a name, so none of the three appears in Expected. The quote, backslash and
// control byte come out escaped in the entry label.
TStatusSnapshot Sample() {
  TStatusSnapshot s;
  s.Figures.Ticks = 3;
  s.Figures.LastTickSeconds = 1.25;
  s.Figures.StatusFilesWritten = 5;
  s.Figures.ForwardingFailures = 1;
  s.ErrorLines = 2;
  TPublishedStatus disque{"disque", "red", TDateTime(), {}, {}};
  for (const char* entry : {"C:=12.5", "libre=abc", "C:=99", "n\"a\\b=-3e2", "t\x01z=+4", "vide="})
    disque.PerfData.Add(entry);
  TPublishedStatus memoire{"mémoire", "green", TDateTime(), {}, {}};
  memoire.PerfData.Add("x=1");
  s.Groups = {disque, memoire};
  return s;
}

std::string Expected(bool open) {
  const std::string total = open ? "" : "_total";
  return "# HELP korvane_ticks" + total + " Ticks of the agent since start-up.\n" +
         "# TYPE korvane_ticks" + total + " counter\n" +
         "korvane_ticks_total 3\n"
         "# HELP korvane_last_tick_duration_seconds How long the last tick took.\n"
         "# TYPE korvane_last_tick_duration_seconds gauge\n"
         "korvane_last_tick_duration_seconds 1.250\n"
         "# HELP korvane_errors" +
         total + " Log lines at error level (5) or below since start-up.\n" +
         "# TYPE korvane_errors" + total + " counter\n" +
         "korvane_errors_total 2\n"
         "# HELP korvane_status_files_written" +
         total + " Status files put in place since start-up.\n" +
         "# TYPE korvane_status_files_written" + total + " counter\n" +
         "korvane_status_files_written_total 5\n"
         "# HELP korvane_forwarding_failures" +
         total + " Status files that could not be passed on since start-up.\n" +
         "# TYPE korvane_forwarding_failures" + total + " counter\n" +
         "korvane_forwarding_failures_total 1\n"
         "# HELP korvane_group_status Colour of the last status file of each group: 0 green, 1 "
         "yellow, 2 red.\n"
         "# TYPE korvane_group_status gauge\n"
         "korvane_group_status{group=\"disque\"} 2\n"
         "korvane_group_status{group=\"m\xC3\xA9moire\"} 0\n"
         "# HELP korvane_perf Performance entries of the last run of each group.\n"
         "# TYPE korvane_perf gauge\n"
         "korvane_perf{group=\"disque\",entry=\"C:\"} 12.5\n"
         "korvane_perf{group=\"disque\",entry=\"n\\\"a\\\\b\"} -3e2\n"
         "korvane_perf{group=\"disque\",entry=\"t\\\\x01z\"} +4\n"
         "korvane_perf{group=\"m\xC3\xA9moire\",entry=\"x\"} 1\n" +
         (open ? "# EOF\n" : "");
}

TEST(Metrics, OpenMetricsGolden) {
  EXPECT_EQ(MetricsText(Sample(), TMetricsForm::OpenMetrics), Expected(true));
}

TEST(Metrics, PrometheusTextGolden) {
  EXPECT_EQ(MetricsText(Sample(), TMetricsForm::PrometheusText), Expected(false));
}

// A plain number is an optional sign, digits, an optional point with optional digits, and an
// optional exponent with digits: "1." passes but ".5", "1e" and "1e+" do not, nor NaN, Inf or hex.
TEST(Metrics, PlainNumbersOnly) {
  for (const char* yes : {"0", "-1", "+2", "12.5", "1.", "3e2", "-3E-2", "007"})
    EXPECT_TRUE(IsPlainNumber(yes)) << yes;
  for (const char* no : {"", "-", ".5", "1,5", " 1", "1 ", "NaN", "Inf", "-inf", "0x10", "1e",
                         "1e+", "1.2.3", "12%"})
    EXPECT_FALSE(IsPlainNumber(no)) << no;
}

TEST(Metrics, FormForAcceptHeader) {
  EXPECT_EQ(MetricsFormFor(""), TMetricsForm::OpenMetrics);
  EXPECT_EQ(MetricsFormFor("*/*"), TMetricsForm::OpenMetrics);
  EXPECT_EQ(MetricsFormFor("Text/Plain;version=0.0.4"), TMetricsForm::PrometheusText);
  EXPECT_EQ(MetricsFormFor("application/openmetrics-text;version=1.0.0;q=0.9,text/plain;q=0.5"),
            TMetricsForm::OpenMetrics);
}

}  // namespace
}  // namespace korvane

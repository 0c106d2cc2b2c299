// The agent's figures and the performance entries of the last run of each
// group, as metrics that scrapers read. One list of families, written in
// either of the two text forms they take: OpenMetrics 1.0.0 (the default) and
// the older Prometheus text form 0.0.4, which some tools still read alone.
// The forms differ in their metadata only: a counter's family is named
// without "_total" in OpenMetrics, with it in the older form.
#pragma once

#include <string>
#include <string_view>

#include "app/status/StatusSnapshot.h"

namespace korvane {

enum class TMetricsForm { OpenMetrics, PrometheusText };

// The form an Accept header asks for: the older one only when it names
// text/plain and not OpenMetrics; OpenMetrics otherwise, an absent header
// included.
TMetricsForm MetricsFormFor(std::string_view accept);

// The Content-Type of a form.
const char* MetricsContentType(TMetricsForm form);

// The metrics of `snapshot` in `form`, UTF-8. A performance entry whose value
// is not a plain decimal number is left out, as is a second entry of the same
// name in one group (the first stays).
std::string MetricsText(const TStatusSnapshot& snapshot, TMetricsForm form);

// A label value as both forms write it between quotes: \ " and LF escaped,
// any other control character shown as the text \xHH.
std::string LabelValue(std::string_view text);

// True for a plain decimal number: an optional sign, digits with an optional
// fraction, an optional exponent. "NaN", "Inf", hexadecimal, blanks and
// commas are not.
bool IsPlainNumber(std::string_view text);

}  // namespace korvane

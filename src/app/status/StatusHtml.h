// The status page: a small read-only HTML document over a snapshot, which the
// browser reloads every minute by itself. It holds no script, no form and no
// link that changes anything; every text in it (names and lines from the
// configuration and from peers) is escaped.
#pragma once

#include <string>
#include <string_view>

#include "app/status/StatusSnapshot.h"

namespace korvane {

// The page in UTF-8.
std::string StatusPageHtml(const TStatusSnapshot& snapshot);

// Windows-1252 text as HTML text, still in Windows-1252: & < > " ' as
// character references, and every control character but tab, CR and LF shown
// as the visible "\xHH", since HTML allows none of them.
std::string HtmlText(std::string_view text);

}  // namespace korvane

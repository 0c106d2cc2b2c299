// The messages of the Big Brother server protocol that carry a published
// status file: the status message (host.test, colour, date and the file's
// lines) and the data message (the performance-data block). Pure text
// functions, so the bytes on the wire are fixed by tests.
//
// The text stays Windows-1252, the bytes of the status file itself: a
// Big Brother client carries the file to the server as it is, and the server
// stores and shows the bytes it receives without converting them, so a
// station that sends directly shows the same text as one whose client does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "base/StringList.h"

namespace korvane {

// The server passes a message of more than 256 KiB to its modules (history,
// alerts, graphs) cut short without a word to the sender; the agent sends
// nothing that large, rather than a text or a data block that ends anywhere.
inline constexpr size_t kBBMaxMessageBytes = 256 * 1024;

// Why `name` cannot be carried as the host (isTest false) or test (isTest
// true) part of "host.test"; empty when it can. Refused: an empty name,
// blanks and control characters (the first line ends at a blank or a line
// break), "|" (the server's field separator in its answers), "," in a host
// (it stands for the host's dots on the wire) and "." in a test (the server
// splits host.test at the last dot, so the test's dot would move into the
// host).
std::string BBNameFault(std::string_view name, bool isTest);

// "host.test" as the protocol writes it: the host's dots become commas.
std::string BBHostTest(const std::string& host, const std::string& test);

// The performance-data block of a status file (its "<xml>" to "</xml>"
// lines) for the entries name=value of `perf`, added to `out`.
void AppendPerfDataBlock(TStringList& out, const TStringList& perf, const std::string& host,
                         const std::string& name, const std::string& colour);

// "status host.test colour date", then the status file's lines after its
// first (the header, which the first line replaces) up to the application
// line, each ended by a line feed. `lines` are the file's lines without the
// performance-data block; a line holding CR LF inside (a query listing) has
// them as line feeds.
std::string BBStatusMessage(const std::string& host, const std::string& test,
                            const std::string& colour, TDateTime time, const TStringList& lines);

// "data host.test", then the performance-data block as the status file
// carries it, each line ended by a line feed; empty without entries.
std::string BBDataMessage(const std::string& host, const std::string& test,
                          const std::string& colour, const TStringList& perf);

}  // namespace korvane

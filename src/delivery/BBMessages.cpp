/*
 * Builds the text of the two protocol messages from a status file's parts. BBHostTest forms the
 * "host.test" key that both first lines carry, AppendPerfDataBlock turns name=value entries into
 * the lines of the XML block, and AppendLines joins lines into one message, each ended by a line
 * feed. BBStatusMessage joins the file's lines from the second one on, while BBDataMessage builds
 * the block first and joins all of its lines.
 */
#include "delivery/BBMessages.h"

#include "base/PeerText.h"

namespace korvane {

namespace {

void AppendLines(std::string& message, const TStringList& lines, size_t from) {
  for (size_t i = from; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    for (size_t at = 0; at < line.size(); ++at) {
      // A CR is dropped only when a LF follows it inside the same line, so "a\r\nb" becomes
      // "a\nb", while a lone CR or a CR at the line's end stays.
      if (line[at] == '\r' && at + 1 < line.size() && line[at + 1] == '\n') continue;
      message += line[at];
    }
    message += '\n';
  }
}

}  // namespace

std::string BBNameFault(std::string_view name, bool isTest) {
  if (name.empty()) return "nom vide";
  // Characters are checked in order and the first fault met is returned: "a b|" reports the blank,
  // not the "|".
  for (const char c : name) {
    if (c == ' ' || IsControlCharacter(c)) return "blanc ou caractère de contrôle";
    if (c == '|') return "caractère \"|\"";
    if (isTest && c == '.') return "point";
    if (!isTest && c == ',') return "virgule";
  }
  return {};
}

std::string BBHostTest(const std::string& host, const std::string& test) {
  std::string out = host;
  // Only the host's dots change: host "srv.ex.org" and test "cpu" give "srv,ex,org.cpu".
  for (char& c : out)
    if (c == '.') c = ',';
  return out + "." + test;
}

void AppendPerfDataBlock(TStringList& out, const TStringList& perf, const std::string& host,
                         const std::string& name, const std::string& colour) {
  out.Add("<xml>");
  out.Add("<?xml version=\"1.0\" ?>");
  out.Add("<bbperfdata>");
  out.Add("<form> 4.20 </form>");
  out.Add("<comm>");
  out.Add("<hname>" + host + "</hname>");
  out.Add("<loc></loc>");
  out.Add("<sname>" + name + "</sname>");
  out.Add("<logcol>" + colour + "</logcol>");
  out.Add("</comm>");
  for (const std::string& entry : perf.Items()) {
    // Inserted as they are: the reading side expects the raw name and value.
    out.Add("<inst>");
    out.Add("<iname>" + std::string(TStringList::NameOf(entry)) + "</iname>");
    out.Add("<icol></icol>");
    out.Add("<obj><iobj></iobj><val>" + std::string(TStringList::ValueOf(entry)) + "</val></obj>");
    out.Add("</inst>");
  }
  out.Add("</bbperfdata>");
  out.Add("</xml>");
}

std::string BBStatusMessage(const std::string& host, const std::string& test,
                            const std::string& colour, TDateTime time, const TStringList& lines) {
  std::string message =
      "status " + BBHostTest(host, test) + " " + colour + " " + DateTimeToStr(time) + "\n";
  // Starting at index 1 skips the file's header line, which the "status" line replaces.
  AppendLines(message, lines, 1);
  return message;
}

std::string BBDataMessage(const std::string& host, const std::string& test,
                          const std::string& colour, const TStringList& perf) {
  // An empty string means there is no data message to send for this file.
  if (perf.Empty()) return {};
  TStringList block;
  AppendPerfDataBlock(block, perf, host, test, colour);
  std::string message = "data " + BBHostTest(host, test) + "\n";
  AppendLines(message, block, 0);
  return message;
}

}  // namespace korvane

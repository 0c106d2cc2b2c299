#include "delivery/SmtpReply.h"

#include "base/PeerText.h"

namespace korvane {

std::optional<TSmtpReplyLine> ParseSmtpReplyLine(std::string_view line) {
  if (line.size() < 3) return std::nullopt;
  int code = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
    code = code * 10 + (line[i] - '0');
  }
  if (line[0] < '2' || line[0] > '5') return std::nullopt;
  if (line.size() == 3) return TSmtpReplyLine{code, true, {}};
  if (line[3] != ' ' && line[3] != '-') return std::nullopt;
  return TSmtpReplyLine{code, line[3] == ' ', line.substr(4)};
}

bool TSmtpReplyReader::Add(std::string_view line) {
  const std::optional<TSmtpReplyLine> parsed = ParseSmtpReplyLine(line);
  const std::string quoted = PeerText(line.substr(0, 60));
  if (!parsed) throw ESmtpError("Réponse SMTP incorrecte : \"" + quoted + "\"");
  if (lines_ > 0 && parsed->Code != code_)
    throw ESmtpError("Réponse SMTP incohérente : \"" + quoted + "\"");
  if (++lines_ > kSmtpReplyLinesMax)
    throw ESmtpError("Réponse SMTP de plus de " + std::to_string(kSmtpReplyLinesMax) + " lignes");
  if (lines_ == 1) {
    code_ = parsed->Code;
    text_ = std::to_string(code_);
  }
  // The line's characters as the message shows them, as many as the bound
  // leaves room for: an escaped one takes four bytes and is never cut, and a
  // blank is added only before some text.
  std::string piece = " ";
  for (const char c : parsed->Text) {
    const std::string shown = PeerText(std::string_view(&c, 1));
    if (text_.size() + piece.size() + shown.size() > kSmtpReplyTextMax) break;
    piece += shown;
  }
  if (piece.size() > 1) text_ += piece;
  return parsed->Last;
}

}  // namespace korvane

// A multi-line text buffer as a hidden memo control holds it: one text, read
// as lines split at its line breaks.
#pragma once

#include <string>
#include <string_view>

#include "base/StringList.h"

namespace korvane {

class TMemo {
 public:
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }
  // Adds to the end of the text as it stands: text that does not begin with a
  // line break continues the last line.
  void Append(std::string_view text) { text_.append(text); }

  // The lines of the text: CR LF, LF and CR each end a line; a line break at
  // the very end adds no empty line, so an empty text has no lines.
  TStringList Lines() const;

 private:
  std::string text_;
};

}  // namespace korvane

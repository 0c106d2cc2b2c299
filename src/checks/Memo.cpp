#include "checks/Memo.h"

namespace korvane {

TStringList TMemo::Lines() const {
  TStringList lines;
  size_t start = 0;
  while (start < text_.size()) {
    const size_t end = text_.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.Add(text_.substr(start));
      break;
    }
    lines.Add(text_.substr(start, end - start));
    start = end + (text_.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

}  // namespace korvane

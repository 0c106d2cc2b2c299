/*
 * Splits the text into lines through TStringList::FromLines.
 */
#include "checks/Memo.h"

namespace korvane {

TStringList TMemo::Lines() const {
  return TStringList::FromLines(text_);
}

}  // namespace korvane

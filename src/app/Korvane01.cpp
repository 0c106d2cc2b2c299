/*
 * Passes a refresh on to the attached window, if there is one.
 */
#include "app/Korvane01.h"

namespace korvane {

void TFormKorvane::RefreshView() {
  if (View) View->Refresh();
}

}  // namespace korvane

// The module's entry, looked up by name by the executable (ViewLoader.cpp).
#include <type_traits>

#include "app/view/KorvaneWindow.h"
#include "app/view/ViewModule.h"
#include "platform/DynamicLibrary.h"

// The type is checked here, where the entry is defined, since the lookup by
// name cannot check it.
KORVANE_MODULE_ENTRY int korvane_view_run(korvane::TFormKorvane& form,
                                          korvane::TStartupShell& shell,
                                          korvane::platform::StopSignals& stop) {
  using namespace korvane::view;
  static_assert(std::is_same_v<decltype(korvane_view_run), TViewEntry>);
  if (!DisplayAvailable()) return kNoDisplay;
  return RunWindow(form, shell, stop);
}

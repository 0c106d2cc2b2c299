// Whether the session names a display that a window could go to. This asks
// the environment only: the window toolkit is loaded, and the display really
// opened, only when the answer is yes.
#pragma once

namespace korvane::platform {

[[nodiscard]] bool DisplayConfigured();

}  // namespace korvane::platform

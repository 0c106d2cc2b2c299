// The version record that the build embeds in an executable. This object is
// linked into programs only (never into the libraries), so that a file without
// it reads as having no version resource.
#include "platform/VersionResource.h"
#include "platform/posix/VersionSection.h"

namespace korvane::platform {

[[gnu::used, gnu::section(KORVANE_VERSION_SECTION)]] const FixedFileInfo kEmbeddedVersion = {
    kFixedFileInfoSignature,
    0x00010000,
    (KORVANE_VERSION_MAJOR << 16) | KORVANE_VERSION_MINOR,
    (KORVANE_VERSION_PATCH << 16) | KORVANE_VERSION_TWEAK,
    (KORVANE_VERSION_MAJOR << 16) | KORVANE_VERSION_MINOR,
    (KORVANE_VERSION_PATCH << 16) | KORVANE_VERSION_TWEAK,
    0x3F,
    0,
    0x40004 /* VOS_NT_WINDOWS32 */,
    1 /* VFT_APP */,
    0,
    0,
    0};

}  // namespace korvane::platform

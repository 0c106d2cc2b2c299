// Where the build puts an executable's version record on this platform: an ELF
// section of its own, read back from the file. A macro, because the section
// attribute that places the record takes a string literal.
#pragma once

#define KORVANE_VERSION_SECTION ".korvane_version"

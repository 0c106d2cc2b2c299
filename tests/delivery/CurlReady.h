// Whether the tests that make a transfer can run. The Linux build depends on
// the system's libcurl, so there a library that does not load is a failure.
// The Windows build has no libcurl of its own yet: there those tests skip, and
// the error of the missing library is tested instead.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "delivery/CurlLibrary.h"
#include "platform/DynamicLibrary.h"

namespace korvane::testkit {

inline bool CurlReady(std::string& why) {
  try {
    CurlLibrary().Api();
    return true;
  } catch (const ECurlLibraryError& e) {
    why = e.Message();
    const std::string name = platform::SystemLibraryFileName("curl", "4");
    const bool windows = name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0;
    if (!windows) ADD_FAILURE() << why;
    return false;
  }
}

}  // namespace korvane::testkit

#define KORVANE_NEEDS_CURL()                                  \
  do {                                                        \
    std::string korvane_why;                                  \
    if (!korvane::testkit::CurlReady(korvane_why))            \
      GTEST_SKIP() << "libcurl unavailable: " << korvane_why; \
  } while (false)

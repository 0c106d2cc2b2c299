// Whether the tests that make a transfer can run. Every build has its libcurl:
// the Linux build the system's, the Windows build the DLL built with its other
// libraries and put beside the test programs. A library that does not load is
// therefore a failure of the test, with the loader's reason.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "delivery/CurlLibrary.h"

namespace korvane::testkit {

inline bool CurlReady(std::string& why) {
  try {
    CurlLibrary().Api();
    return true;
  } catch (const ECurlLibraryError& e) {
    why = e.Message();
    return false;
  }
}

}  // namespace korvane::testkit

#define KORVANE_NEEDS_CURL()                                  \
  do {                                                        \
    std::string korvane_why;                                  \
    if (!korvane::testkit::CurlReady(korvane_why))            \
      GTEST_FAIL() << "libcurl unavailable: " << korvane_why; \
  } while (false)

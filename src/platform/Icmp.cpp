/*
 * Hands out the ICMP the checks use: an installed one when set, else the system's.
 */
#include "platform/Icmp.h"

namespace korvane::platform {
namespace {
IIcmp* g_icmp = nullptr;
}

IIcmp& Icmp() {
  return g_icmp ? *g_icmp : SystemIcmp();
}

// Returns the previous instance so a test can put it back afterwards.
IIcmp* SetIcmp(IIcmp* icmp) {
  IIcmp* previous = g_icmp;
  g_icmp = icmp;
  return previous;
}

}  // namespace korvane::platform

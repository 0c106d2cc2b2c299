/*
 * Holds the station a test installs instead of the system's, falling back to the system's
 * otherwise.
 */
#include "platform/Station.h"

namespace korvane::platform {
namespace {
IStation* g_station = nullptr;
}

IStation& Station() {
  return g_station ? *g_station : SystemStation();
}

IStation* SetStation(IStation* station) {
  IStation* previous = g_station;
  g_station = station;
  return previous;
}

}  // namespace korvane::platform

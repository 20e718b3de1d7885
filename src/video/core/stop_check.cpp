/*
 * Holds the check in an atomic, loaded once per question so the pointer tested is the one called.
 */
#include "video/core/stop_check.h"

#include <atomic>

namespace stillreel {
namespace {

std::atomic<StopCheck> g_check{nullptr};

}  // namespace

void SetStopCheck(StopCheck check) { g_check.store(check); }

bool StopRequested() {
  const StopCheck check = g_check.load();
  return check && check() != 0;
}

}  // namespace stillreel

#include "video/core/log_watch.h"

extern "C" {
#include <libavutil/log.h>
}

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

namespace stillreel {
namespace {

constexpr size_t kMostWatchers = 4;

// Written under the lock, read by the callback without it: a watcher, once
// in its slot, stays there.
std::array<std::atomic<LogWatcher>, kMostWatchers> watchers{};
std::mutex adding;
std::atomic<bool> callbackSet{false};  // by this copy of the code

void HandToWatchers(void* object, int level, const char* format, va_list arguments) {
  for (const std::atomic<LogWatcher>& slot : watchers) {
    const LogWatcher watcher = slot.load(std::memory_order_acquire);
    if (!watcher) break;
    va_list copy;
    va_copy(copy, arguments);
    watcher(object, level, format, copy);
    va_end(copy);
  }
  av_log_default_callback(object, level, format, arguments);
}

void Add(LogWatcher watcher) {
  const std::lock_guard lock(adding);
  for (std::atomic<LogWatcher>& slot : watchers) {
    const LogWatcher present = slot.load(std::memory_order_acquire);
    if (present == watcher) return;
    if (!present) {
      slot.store(watcher, std::memory_order_release);
      return;
    }
  }
}

}  // namespace

void WatchLog(LogWatcher watcher) {
  Add(watcher);
  av_log_set_callback(&HandToWatchers);
  callbackSet = true;
}

void StopWatchingLog() {
  if (callbackSet.exchange(false)) av_log_set_callback(&av_log_default_callback);
}

}  // namespace stillreel

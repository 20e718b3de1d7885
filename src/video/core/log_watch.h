#pragma once
// FFmpeg keeps one log callback for the whole process. The video layer reads
// some facts only from FFmpeg's log (the size of a frame the pixel limit
// refused, the damage a decoder met): each reader is a watcher, and one
// callback hands every line to each watcher and then to FFmpeg's own log.
#include <cstdarg>

namespace stillreel {

using LogWatcher = void (*)(void* object, int level, const char* format, va_list arguments);

// Adds watcher (once) and sets the one callback; safe from any thread. Set
// again on every call: the frame-server module's copy of this code puts
// FFmpeg's own callback back when it is unloaded (StopWatchingLog), and the
// program's copy must then take its place for later jobs.
void WatchLog(LogWatcher watcher);

// Puts FFmpeg's own callback back when this copy of the code set its own: a
// module must leave no callback into its code once it is unloaded.
void StopWatchingLog();

}  // namespace stillreel

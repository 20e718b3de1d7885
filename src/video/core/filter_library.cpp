#include "video/core/filter_library.h"

#include <dlfcn.h>

#include <optional>

extern "C" {
#include <libavfilter/version.h>
#include <libavutil/macros.h>
}

namespace stillreel {
namespace {

constexpr const char* kLibraryName = "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR);

// Looks up one entry point by its name.
template <typename Function>
bool Bind(void* library, const char* name, Function& entry) {
  entry = reinterpret_cast<Function>(dlsym(library, name));
  return entry != nullptr;
}

std::optional<FilterLibrary> Open() {
  // Kept open for the rest of the run: filter graphs may be freed at any time.
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) return std::nullopt;
  std::optional<FilterLibrary> filters(std::in_place);
  FilterLibrary& f = *filters;
  bool bound = Bind(library, "avfilter_graph_alloc", f.graphAlloc) &&
               Bind(library, "avfilter_graph_free", f.graphFree) &&
               Bind(library, "avfilter_get_by_name", f.getByName) &&
               Bind(library, "avfilter_graph_create_filter", f.graphCreateFilter) &&
               Bind(library, "avfilter_inout_alloc", f.inOutAlloc) &&
               Bind(library, "avfilter_inout_free", f.inOutFree) &&
               Bind(library, "avfilter_graph_parse_ptr", f.graphParsePtr) &&
               Bind(library, "avfilter_graph_config", f.graphConfig) &&
               Bind(library, "av_buffersrc_add_frame_flags", f.bufferSourceAddFrameFlags) &&
               Bind(library, "av_buffersink_get_frame", f.bufferSinkGetFrame);
  return bound ? filters : std::nullopt;
}

}  // namespace

const FilterLibrary* Filters() {
  // Entry points alone, with nothing to free: they outlast every graph, even
  // one freed during exit. Static storage rather than the heap, so that the
  // frame-server module's copy leaves nothing behind when it is unloaded.
  static const std::optional<FilterLibrary> filters = Open();
  return filters ? &*filters : nullptr;
}

}  // namespace stillreel

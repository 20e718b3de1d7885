#pragma once
// libavfilter, opened when a picture first needs a filter (an interlaced or
// an HDR frame) rather than linked: the library pulls in some thirty others
// (speech synthesis, Vulkan, audio plug-in hosts), which cost every run of
// the program about 15 ms of start-up that ordinary files never need back.
// The handles of its objects live here for the same reason: their deleters
// call through the opened library.
#include <memory>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace stillreel {

// The entry points the filter graphs use, typed as the headers declare them.
struct FilterLibrary {
  decltype(&avfilter_graph_alloc) graphAlloc;
  decltype(&avfilter_graph_free) graphFree;
  decltype(&avfilter_get_by_name) getByName;
  decltype(&avfilter_graph_create_filter) graphCreateFilter;
  decltype(&avfilter_inout_alloc) inOutAlloc;
  decltype(&avfilter_inout_free) inOutFree;
  decltype(&avfilter_graph_parse_ptr) graphParsePtr;
  decltype(&avfilter_graph_config) graphConfig;
  decltype(&av_buffersrc_add_frame_flags) bufferSourceAddFrameFlags;
  decltype(&av_buffersink_get_frame) bufferSinkGetFrame;
};

// The library of the major version the program was built with, opened once
// for the whole run (from any thread); null when it cannot be opened, and
// pictures then pass unfiltered.
const FilterLibrary* Filters();

// Handles only made once Filters() has given the library.
struct FilterGraphDeleter {
  void operator()(AVFilterGraph* graph) const { Filters()->graphFree(&graph); }
};
struct FilterInOutDeleter {
  void operator()(AVFilterInOut* list) const { Filters()->inOutFree(&list); }
};
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
// A list of open filter pads; the whole list is freed.
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, FilterInOutDeleter>;

}  // namespace stillreel

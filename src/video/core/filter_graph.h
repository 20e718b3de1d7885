#pragma once
// A chain of libavfilter filters fed decoded pictures one by one: a picture
// source, the chain as filter-graph text, and a sink. The graph is built for
// one picture shape (size, pixel format, sample aspect ratio); pictures of
// another shape need a new graph. Without libavfilter (see
// filter_library.h) no graph can be built.
#include <string>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "video/core/filter_library.h"

namespace stillreel {

class FilterGraph {
 public:
  // Builds the graph for pictures shaped like `like`; threads 0 lets the
  // graph choose. False when a filter is missing or refuses the pictures.
  bool Build(const AVFrame& like, const std::string& chain, int threads);
  // True when the picture has the shape the graph was built for.
  bool Fits(const AVFrame& picture) const;

  // Feeds a new reference to the picture.
  bool Push(const AVFrame& picture);
  // Tells the filters that no picture follows, so that they give out what they hold.
  bool Finish();
  // The next picture out into `out` (unreferenced first); false when none is ready.
  bool Pull(AVFrame& out);

 private:
  FilterGraphPtr graph_;
  AVFilterContext* source_ = nullptr;  // owned by graph_
  AVFilterContext* sink_ = nullptr;
  int width_ = 0, height_ = 0, format_ = -1;
  AVRational aspect_{0, 1};
};

}  // namespace stillreel

#include "video/core/filter_graph.h"

#include "video/core/filter_library.h"

namespace stillreel {
namespace {

// The picture source's arguments. The time base only scales timestamps,
// which the filters used here pass on without reading them.
std::string SourceArguments(const AVFrame& like) {
  AVRational aspect = like.sample_aspect_ratio.num > 0 ? like.sample_aspect_ratio : AVRational{1, 1};
  return "video_size=" + std::to_string(like.width) + "x" + std::to_string(like.height) +
         ":pix_fmt=" + std::to_string(like.format) + ":time_base=1/1:pixel_aspect=" + std::to_string(aspect.num) +
         "/" + std::to_string(aspect.den);
}

// An open pad of the chain's text, tied to the source's output or the sink's input.
FilterInOutPtr OpenPad(const FilterLibrary& filters, const char* name, AVFilterContext* filter) {
  FilterInOutPtr pad(filters.inOutAlloc());
  if (!pad) return pad;
  pad->name = av_strdup(name);
  pad->filter_ctx = filter;
  pad->pad_idx = 0;
  pad->next = nullptr;
  return pad->name ? std::move(pad) : nullptr;
}

}  // namespace

bool FilterGraph::Build(const AVFrame& like, const std::string& chain, int threads) {
  graph_.reset();
  const FilterLibrary* filters = Filters();
  if (!filters) return false;
  graph_.reset(filters->graphAlloc());
  if (!graph_) return false;
  graph_->nb_threads = threads;
  const AVFilter* buffer = filters->getByName("buffer");
  const AVFilter* buffersink = filters->getByName("buffersink");
  bool ready = buffer && buffersink &&
               filters->graphCreateFilter(&source_, buffer, "in", SourceArguments(like).c_str(), nullptr,
                                          graph_.get()) >= 0 &&
               filters->graphCreateFilter(&sink_, buffersink, "out", nullptr, nullptr, graph_.get()) >= 0;
  // The chain's text reads from the source's output and writes into the sink's input.
  FilterInOutPtr sourceOut = ready ? OpenPad(*filters, "in", source_) : nullptr;
  FilterInOutPtr sinkIn = ready ? OpenPad(*filters, "out", sink_) : nullptr;
  if (sourceOut && sinkIn) {
    AVFilterInOut* inputs = sinkIn.release();
    AVFilterInOut* outputs = sourceOut.release();
    ready = filters->graphParsePtr(graph_.get(), chain.c_str(), &inputs, &outputs, nullptr) >= 0;
    sinkIn.reset(inputs);  // what the parse left open, freed here
    sourceOut.reset(outputs);
    ready = ready && filters->graphConfig(graph_.get(), nullptr) >= 0;
  } else {
    ready = false;
  }
  if (!ready) {
    graph_.reset();
    return false;
  }
  width_ = like.width;
  height_ = like.height;
  format_ = like.format;
  aspect_ = like.sample_aspect_ratio;
  return true;
}

bool FilterGraph::Fits(const AVFrame& picture) const {
  return graph_ && picture.width == width_ && picture.height == height_ && picture.format == format_ &&
         av_cmp_q(picture.sample_aspect_ratio, aspect_) == 0;
}

bool FilterGraph::Push(const AVFrame& picture) {
  FramePtr copy(av_frame_clone(&picture));
  return graph_ && copy && Filters()->bufferSourceAddFrameFlags(source_, copy.get(), 0) >= 0;
}

bool FilterGraph::Finish() { return graph_ && Filters()->bufferSourceAddFrameFlags(source_, nullptr, 0) >= 0; }

bool FilterGraph::Pull(AVFrame& out) {
  av_frame_unref(&out);
  return graph_ && Filters()->bufferSinkGetFrame(sink_, &out) >= 0;
}

}  // namespace stillreel

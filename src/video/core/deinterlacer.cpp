#include "video/core/deinterlacer.h"

#include <utility>

#include "video/core/filter_graph.h"

namespace stillreel {
namespace {

// Only frames flagged interlaced are filtered; the others pass as they are.
constexpr const char* kDeinterlaceChain = "bwdif=mode=send_frame:parity=auto:deint=interlaced";
// A graph lives for one picture, so it starts no threads of its own.
constexpr int kGraphThreads = 1;

FramePtr CloneOf(const AVFrame* frame) { return FramePtr(frame ? av_frame_clone(frame) : nullptr); }

// A neighbour that is the current frame itself (two indexes showing the same
// decoded frame), or of another shape, is no neighbour.
const AVFrame* Neighbour(const AVFrame* frame, const AVFrame& current, const FilterGraph& graph) {
  if (!frame || frame->data[0] == current.data[0] || !graph.Fits(*frame)) return nullptr;
  return frame;
}

}  // namespace

IndexFetch DeinterlacedFetch::Fetch(ExactFrameReader& reader, int64_t k) {
  if (!interlacedSeen_) {
    const IndexFetch fetched = reader.Fetch(k);
    shownTime_ = reader.ShownFrameTime();
    if (!fetched.frame || !fetched.frame->interlaced_frame) return fetched;
    interlacedSeen_ = true;
  }
  return FetchWithNeighbours(reader, k);
}

IndexFetch DeinterlacedFetch::FetchShownAt(ExactFrameReader& reader, const StreamTime& position) {
  const AVFrame* picture = reader.FetchShownAt(position);
  shownTime_ = reader.ShownFrameTime();
  shownIndex_ = reader.ShownFrameIndex();
  if (!picture || !picture->interlaced_frame) return {picture};
  interlacedSeen_ = true;
  // Interlaced video has a constant rate: the frame is the one its first
  // slot's fetch gives.
  return FetchWithNeighbours(reader, reader.FirstSlotOfShownFrame());
}

// Reads k - 1, k and k + 1 in that order, so that the reader decodes on from
// one to the next. A frame that needs the count keeps nothing: the fetch asked
// again reads the three anew.
IndexFetch DeinterlacedFetch::FetchWithNeighbours(ExactFrameReader& reader, int64_t k) {
  std::vector<Kept> read;
  for (int64_t index = k > 0 ? k - 1 : k; index <= k + 1; ++index) {
    read.push_back(Frame(reader, index));
    if (read.back().needsCount) return {nullptr, true};
    if (index == k && !read.back().frame) return {};
    if (index == k) shownTime_ = read.back().time;
    if (index == k && !read.back().frame->interlaced_frame) break;  // progressive: no neighbour needed
  }
  kept_ = std::move(read);
  auto frameAt = [this](int64_t index) -> const AVFrame* {
    for (const Kept& kept : kept_)
      if (kept.index == index) return kept.frame.get();
    return nullptr;
  };
  const AVFrame& current = *frameAt(k);
  if (current.interlaced_frame && Deinterlace(k > 0 ? frameAt(k - 1) : nullptr, current, frameAt(k + 1)))
    return {picture_.get()};
  picture_ = CloneOf(&current);  // progressive, or the filter failed: the frame as decoded
  return {picture_.get()};
}

// A frame the last fetch read, else the reader's.
DeinterlacedFetch::Kept DeinterlacedFetch::Frame(ExactFrameReader& reader, int64_t index) const {
  for (const Kept& kept : kept_)
    if (kept.index == index) return Kept{index, CloneOf(kept.frame.get()), kept.time};
  const IndexFetch fetched = reader.Fetch(index);
  return Kept{index, CloneOf(fetched.frame), reader.ShownFrameTime(), fetched.needsCount};
}

// bwdif gives out each frame once it has seen the next one (or the end), so
// the current frame's picture is the second out when a frame came before it.
bool DeinterlacedFetch::Deinterlace(const AVFrame* before, const AVFrame& current, const AVFrame* after) {
  FilterGraph graph;
  if (!graph.Build(current, kDeinterlaceChain, kGraphThreads)) return false;
  const AVFrame* previous = Neighbour(before, current, graph);
  const AVFrame* next = Neighbour(after, current, graph);
  if ((previous && !graph.Push(*previous)) || !graph.Push(current) || (next && !graph.Push(*next)) ||
      !graph.Finish())
    return false;
  const int wanted = previous ? 1 : 0;
  FramePtr out = MakeFrame();
  for (int i = 0; graph.Pull(*out); ++i) {
    if (i == wanted) {
      picture_ = std::move(out);
      return true;
    }
  }
  return false;
}

}  // namespace stillreel

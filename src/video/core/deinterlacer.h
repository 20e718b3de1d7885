#pragma once
// Frames by index with interlaced pictures deinterlaced: a frame the decoder
// flags as interlaced goes through libavfilter's bwdif, one picture out for
// one in, fed the frames before and after it as a sequential decode has them,
// so that the picture is the one the FFmpeg tool's
// bwdif=mode=send_frame:deint=interlaced gives for that frame. Progressive
// frames come out as decoded.
//
// Until a stream shows its first interlaced frame, each fetch is the
// reader's alone; from then on a fetch also reads the neighbours, which the
// reader reaches by decoding on, and keeps the three frames for the next
// fetch, so that fetching frames in order never steps back.
#include <cstdint>
#include <optional>
#include <vector>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "video/core/exact_frame_reader.h"

namespace stillreel {

class DeinterlacedFetch {
 public:
  // Frame k of the reader, deinterlaced when it is interlaced; valid until the
  // next fetch; null when the reader has no frame k. When the reader needs
  // the frame count for k or a neighbour, so does the fetch: asked again
  // once the reader knows it, it gives the answer.
  IndexFetch Fetch(ExactFrameReader& reader, int64_t k);
  // The frame on screen at position after the file's start
  // (ExactFrameReader::FetchShownAt),
  // deinterlaced when it is interlaced. Interlaced video has a constant rate,
  // so the frame's index follows from its time; its neighbour after the
  // stream's last frame may need the count, as above.
  IndexFetch FetchShownAt(ExactFrameReader& reader, const StreamTime& position);
  // The time after the file's start of the frame the last fetch gave: the reader's own
  // answer for that frame, taken before it read on to the next one.
  StreamTime ShownFrameTime() const { return shownTime_; }
  // After FetchShownAt: the reader's index of the frame it gave
  // (ExactFrameReader::ShownFrameIndex), taken before any neighbour was read.
  std::optional<int64_t> ShownFrameIndex() const { return shownIndex_; }
  // Lets go of the frames kept for the next fetch.
  void Forget() {
    kept_.clear();
    picture_.reset();
  }

 private:
  struct Kept {
    int64_t index;
    FramePtr frame;  // null: the reader has no such frame
    StreamTime time;
    bool needsCount = false;
  };

  IndexFetch FetchWithNeighbours(ExactFrameReader& reader, int64_t k);
  Kept Frame(ExactFrameReader& reader, int64_t index) const;
  bool Deinterlace(const AVFrame* before, const AVFrame& current, const AVFrame* after);

  bool interlacedSeen_ = false;
  std::vector<Kept> kept_;  // the frames the last fetch read
  FramePtr picture_;  // the answer of the last fetch that read the neighbours
  StreamTime shownTime_;
  std::optional<int64_t> shownIndex_;
};

}  // namespace stillreel

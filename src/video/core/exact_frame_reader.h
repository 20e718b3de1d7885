#pragma once
// Frames by index, exactly: frame k is the last frame whose presentation time
// is at or before t0 + (k + 1/2) / fps (see stream_timing.h), the same picture
// a full sequential decode shows at that index.
//
// A fetch seeks only when it must: the next target lying ahead within what is
// being decoded is reached by decoding on. A seek goes to a keyframe at or
// before the target, and the landing is checked: when the first frame out is
// already past the target, is not a keyframe to the decoder, or a frame up to
// the target comes out damaged, the seek goes further back, and in the end the
// decode starts again from the top of the file.
#include <cstdint>
#include <optional>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "video/core/stream_timing.h"
#include "video/core/video_decoder.h"

namespace stillreel {

// What a fetch by index gives: the frame (null when it cannot be had), or,
// from a reader that does not know the frame count yet, word that only the
// count can tell: the decode ran out before the index, which may lie past the
// end. The reader's owner then measures the count, tells the reader
// (ForgetPosition, since measuring moves the decoder, and LearnFrameCount)
// and fetches the same index again, which costs no second decode.
struct IndexFetch {
  const AVFrame* frame = nullptr;
  bool needsCount = false;
};

class ExactFrameReader {
 public:
  // The decoder must outlive the reader; frameCount (when known) bounds the
  // indexes. Without it, an index inside the stream costs no measuring.
  ExactFrameReader(VideoDecoder& decoder, const StreamTiming& timing, std::optional<int64_t> frameCount);

  // The decoded frame at index k, valid until the next fetch; null for an
  // index outside 0..frameCount-1 or a frame that cannot be had.
  IndexFetch Fetch(int64_t k);
  // The decoded frame on screen at position after the file's start (see
  // StreamTiming::LatestStartFor; the first frame for an instant before it),
  // valid until the next fetch; null before the file's start, at or after
  // the end of the last frame, or for a frame that cannot be had. Needs no
  // frame count.
  const AVFrame* FetchShownAt(const StreamTime& position);
  // The presentation time, after the file's start, of the frame the last
  // successful fetch handed out: the one place every shown time comes from.
  StreamTime ShownFrameTime() const { return timing_.SinceFileStart(held_.pts); }
  // The index whose Fetch gives the frame FetchShownAt last handed out (the
  // first index it is on screen at); nothing when a later frame starts within
  // that index's slot, so that the frame is on screen at no index.
  std::optional<int64_t> ShownFrameIndex() const;
  // The first index at which the frame last handed out is on screen.
  int64_t FirstSlotOfShownFrame() const { return timing_.SlotOf(held_.pts); }

  void LearnFrameCount(int64_t frameCount) { frameCount_ = frameCount; }
  bool KnowsFrameCount() const { return frameCount_.has_value(); }
  // Someone else moved the decoder: the next fetch seeks. The frame last
  // handed out stays readable until then.
  void ForgetPosition() { held_.valid = pending_.valid = false; }

 private:
  struct Slot {
    FramePtr frame = MakeFrame();
    int64_t pts = 0;
    bool valid = false;
  };

  enum class DropUnshown { No, Yes };
  bool ReachTarget(int64_t target);
  bool ReachTarget(int64_t target, DropUnshown drop);
  void PlanDrops(int64_t target);
  int64_t EndOfHeld() const;
  bool CanDecodeOnTo(int64_t target) const;
  bool KeyframeLiesAhead(int64_t target) const;
  bool Land(int64_t target);
  bool LandCleanlyOn(int64_t target);
  bool TakeFirstFrame(int64_t target);
  void ReadPending();
  bool DecodeOnTo(int64_t target);
  bool PastTheEnd(int64_t k) const { return frameCount_ && k >= *frameCount_; }

  VideoDecoder& decoder_;
  StreamTiming timing_;
  std::optional<int64_t> frameCount_;
  int64_t indexLead_ = 0;  // see index_lead.h; 0 on a timeline of its own
  // The index whose fetch ran out before the count was known: held_ is its
  // answer once the count says the index lies inside.
  std::optional<int64_t> awaitingCount_;
  DropUnshown drop_ = DropUnshown::Yes;
  Slot held_;     // the last frame out at or before the latest target
  Slot pending_;  // the frame out after held_, not yet shown
};

}  // namespace stillreel

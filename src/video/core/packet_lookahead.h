#pragma once
// Packets read ahead of the decoder, so that a fetch can tell which of them
// hold frames that are shown before its target and so never handed out.
// Those frames are decoded only where another frame leans on them: each such
// packet goes to the decoder with skip_frame = AVDISCARD_NONREF, which drops a
// picture only when the codec marks it as referenced by no other.
//
// The marks are a plan, not a proof: the fetch checks that the frame the plan
// aimed at came out, and decodes again without skipping when it did not.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "common/ffmpeg/ffmpeg_handles.h"

namespace stillreel {

// True for the codecs whose skip_frame = AVDISCARD_NONREF drops exactly the
// pictures no other picture refers to (H.264 and HEVC by the NAL's reference
// marking, MPEG-1/2 its B-pictures), and whose packets reach the decoder as
// read (no bitstream filter splitting them later).
bool DropsOnlyUnreferencedPictures(AVCodecID codec);

class PacketLookahead {
 public:
  // Reading ahead stops here, even when the target lies further: the plan is
  // then left unmade and the packets go to the decoder as they are.
  static constexpr size_t kMaxPackets = 1024;
  static constexpr int64_t kMaxBytes = int64_t{64} << 20;

  void Clear();
  bool Full() const { return queued_.size() >= kMaxPackets || bytes_ >= kMaxBytes; }

  // Takes the packet's data (the packet is left blank).
  void Push(AVPacket& packet);
  // The read that failed after the last packet: the decoder hears of it
  // when every packet queued before it has been taken.
  void PushEnd(int result) { end_ = result; }

  // True once no packet still to be read can hold a frame shown at or before
  // target: decode times rise, and no frame is shown before it is decoded.
  bool Covers(int64_t target) const;

  // Marks the packets whose frames are shown before the latest frame at or
  // before target that a queued packet holds, and gives that frame's time;
  // nothing (and no marks) when a packet lacks a presentation time or is
  // flagged damaged or to be discarded, where the frames' times cannot be
  // told from their packets.
  std::optional<int64_t> MarkShownBefore(int64_t target);
  // Every queued packet goes to the decoder whole.
  void Unmark();

  size_t Size() const { return queued_.size(); }
  // Queued packet i (0: the next to be taken); null past the last.
  const AVPacket* At(size_t i) const { return i < queued_.size() ? queued_[i].packet.get() : nullptr; }
  // The failed read queued after the packets, if there was one.
  std::optional<int> End() const { return end_; }

  // The next packet: moved into `packet`, with whether its frame may be
  // dropped; false when the queue holds no packet (see TakeEnd).
  bool Take(AVPacket& packet, bool& mayDrop);
  // The failed read queued after the packets, once they are all taken.
  std::optional<int> TakeEnd();

 private:
  struct Queued {
    PacketPtr packet;
    bool mayDrop = false;
  };
  std::deque<Queued> queued_;
  int64_t bytes_ = 0;
  std::optional<int> end_;
};

}  // namespace stillreel

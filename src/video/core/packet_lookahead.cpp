/*
 * Holds demuxed packets in read order between the reader and the decoder. Push and PushEnd fill
 * the queue, Covers tells when enough has been read, MarkShownBefore plans the drops, and Take
 * then TakeEnd drain it.
 */
#include "video/core/packet_lookahead.h"

#include <algorithm>
#include <new>

namespace stillreel {

bool DropsOnlyUnreferencedPictures(AVCodecID codec) {
  return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC || codec == AV_CODEC_ID_MPEG2VIDEO ||
         codec == AV_CODEC_ID_MPEG1VIDEO;
}

void PacketLookahead::Clear() {
  queued_.clear();
  bytes_ = 0;
  end_.reset();
}

void PacketLookahead::Push(AVPacket& packet) {
  Queued queued{MakePacket(), false};
  if (!queued.packet) throw std::bad_alloc();
  av_packet_move_ref(queued.packet.get(), &packet);
  bytes_ += queued.packet->size;
  queued_.push_back(std::move(queued));
}

bool PacketLookahead::Covers(int64_t target) const {
  if (end_) return true;
  if (queued_.empty()) return false;
  const AVPacket& last = *queued_.back().packet;
  // Without a decode time the last packet proves nothing, so the answer is false.
  return last.dts != AV_NOPTS_VALUE && last.dts > target;
}

std::optional<int64_t> PacketLookahead::MarkShownBefore(int64_t target) {
  Unmark();
  std::optional<int64_t> latest;
  for (const Queued& queued : queued_) {
    const AVPacket& packet = *queued.packet;
    if (packet.pts == AV_NOPTS_VALUE || (packet.flags & (AV_PKT_FLAG_CORRUPT | AV_PKT_FLAG_DISCARD)) != 0)
      return std::nullopt;
    if (packet.pts <= target) latest = std::max(latest.value_or(packet.pts), packet.pts);
  }
  if (!latest) return std::nullopt;
  // With times 0, 3, 1, 2 and target 2, latest is 2: packets 0 and 1 are marked, while 3, shown
  // later, stays whole.
  for (Queued& queued : queued_) queued.mayDrop = queued.packet->pts < *latest;
  return latest;
}

void PacketLookahead::Unmark() {
  for (Queued& queued : queued_) queued.mayDrop = false;
}

bool PacketLookahead::Take(AVPacket& packet, bool& mayDrop) {
  if (queued_.empty()) return false;
  Queued& front = queued_.front();
  // The size is read before the move, which blanks the queued packet.
  bytes_ -= front.packet->size;
  mayDrop = front.mayDrop;
  av_packet_move_ref(&packet, front.packet.get());
  queued_.pop_front();
  return true;
}

std::optional<int> PacketLookahead::TakeEnd() {
  if (!queued_.empty()) return std::nullopt;
  std::optional<int> end = end_;
  // Handed out once; afterwards Covers judges by the queued packets again.
  end_.reset();
  return end;
}

}  // namespace stillreel

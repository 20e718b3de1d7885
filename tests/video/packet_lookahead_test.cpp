// The plan of dropped pictures from packets read ahead: only frames shown
// before the latest frame at or before the target, and none at all where a
// packet's time is missing or the packet is flagged.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "video/core/packet_lookahead.h"

namespace stillreel {
namespace {

struct Packet {
  int64_t pts;
  int64_t dts;
  int flags = 0;
};

// Decode order of a B-pyramid: I0 P4 B2 b1 b3 P8 B6 b5 b7.
const std::vector<Packet> kPyramid = {{0, -2}, {4, -1}, {2, 0}, {1, 1}, {3, 2}, {8, 3}, {6, 4}, {5, 5}, {7, 6}};

PacketLookahead Queue(const std::vector<Packet>& packets) {
  PacketLookahead lookahead;
  for (const Packet& p : packets) {
    PacketPtr packet = MakePacket();
    packet->pts = p.pts;
    packet->dts = p.dts;
    packet->flags = p.flags;
    lookahead.Push(*packet);
  }
  return lookahead;
}

// The presentation times of the packets that may be dropped, in decode order.
std::vector<int64_t> Droppable(PacketLookahead& lookahead) {
  std::vector<int64_t> times;
  PacketPtr packet = MakePacket();
  bool mayDrop = false;
  while (lookahead.Take(*packet, mayDrop)) {
    if (mayDrop) times.push_back(packet->pts);
    av_packet_unref(packet.get());
  }
  return times;
}

TEST(PacketLookahead, MarksOnlyFramesShownBeforeTheLatestAtOrBeforeTheTarget) {
  const struct {
    int64_t target;
    std::optional<int64_t> aim;
    std::vector<int64_t> droppable;
  } cases[] = {
      {5, 5, {0, 4, 2, 1, 3}},  // the keyframe and references too: the codec keeps what is referred to
      {7, 7, {0, 4, 2, 1, 3, 6, 5}},
      {100, 8, {0, 4, 2, 1, 3, 6, 5, 7}},
      {0, 0, {}},
      {-1, std::nullopt, {}},  // nothing at or before the target
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    PacketLookahead lookahead = Queue(kPyramid);
    EXPECT_EQ(lookahead.MarkShownBefore(c.target), c.aim);
    EXPECT_EQ(Droppable(lookahead), c.droppable);
  }
}

TEST(PacketLookahead, APacketWithoutATimeOrFlaggedMakesNoPlan) {
  const Packet odd[] = {{AV_NOPTS_VALUE, 3}, {8, 3, AV_PKT_FLAG_DISCARD}, {8, 3, AV_PKT_FLAG_CORRUPT}};
  for (const Packet& p : odd) {
    std::vector<Packet> packets = kPyramid;
    packets[5] = p;
    PacketLookahead lookahead = Queue(packets);
    EXPECT_EQ(lookahead.MarkShownBefore(7), std::nullopt);
    EXPECT_TRUE(Droppable(lookahead).empty());
  }
}

TEST(PacketLookahead, CoveredOnceADecodeTimePassesTheTargetOrTheFileEnds) {
  PacketLookahead lookahead = Queue(kPyramid);
  EXPECT_TRUE(lookahead.Covers(5));
  EXPECT_FALSE(lookahead.Covers(6));
  lookahead.PushEnd(AVERROR_EOF);
  EXPECT_TRUE(lookahead.Covers(6));
  Droppable(lookahead);
  EXPECT_EQ(lookahead.TakeEnd(), AVERROR_EOF);
  EXPECT_EQ(lookahead.TakeEnd(), std::nullopt) << "the end is heard once";
}

}  // namespace
}  // namespace stillreel

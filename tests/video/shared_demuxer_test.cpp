// Readers of one shared demuxer, taking turns in any pattern and seeking
// while others read, each get exactly the packets a demuxer of their own
// gives; containers whose index is not whole and fixed are not shared.
#include "video/core/shared_demuxer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/scratch.h"
#include "video/core/media_input.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::Fixture;

struct PacketSeen {
  int64_t dts, pts;
  int size, flags;
  uint32_t sum;  // of the bytes

  bool operator==(const PacketSeen&) const = default;
};

PacketSeen Seen(const AVPacket& packet) {
  uint32_t sum = 0;
  for (int i = 0; i < packet.size; ++i) sum = sum * 31 + packet.data[i];
  return {packet.dts, packet.pts, packet.size, packet.flags, sum};
}

void PrintTo(const PacketSeen& p, std::ostream* out) { *out << "dts " << p.dts << " pts " << p.pts; }

struct Opened {
  std::shared_ptr<const MediaFile> file;
  FormatContextPtr probed;
  int video = -1;
};

Opened OpenProbed(const std::string& path) {
  Opened opened;
  std::string error;
  opened.file = MediaFile::Open(path, error);
  opened.probed = OpenMediaInput(opened.file, error);
  if (!opened.probed || !ProbeStreams(*opened.probed, error)) return {};
  opened.video = av_find_best_stream(opened.probed.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  return opened;
}

// A probed demuxer of the file of its own, shared; null where it may not be.
std::shared_ptr<SharedDemuxer> Share(const Opened& of) {
  Opened opened = OpenProbed(of.file->Path());
  if (opened.video < 0) return nullptr;
  AVStream* stream = opened.probed->streams[opened.video];
  if (!SharedDemuxer::CanShare(*opened.file, *opened.probed, *stream)) return nullptr;
  return SharedDemuxer::Adopt(std::move(opened.probed), stream);
}

// The video's packets from a demuxer of its own, after an optional seek.
std::vector<PacketSeen> AloneFrom(const Opened& opened, const int64_t* seekTo = nullptr) {
  std::string error;
  FormatContextPtr format = OpenMediaInput(opened.file, error);
  if (!format) return {};
  if (seekTo && av_seek_frame(format.get(), opened.video, *seekTo, AVSEEK_FLAG_BACKWARD) < 0) return {};
  std::vector<PacketSeen> seen;
  PacketPtr packet = MakePacket();
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == opened.video) seen.push_back(Seen(*packet));
    av_packet_unref(packet.get());
  }
  return seen;
}

// Reads up to count packets; false once the reader has no more.
bool ReadSome(SharedDemuxer::Reader& reader, size_t count, std::vector<PacketSeen>& seen) {
  PacketPtr packet = MakePacket();
  for (size_t i = 0; i < count; ++i) {
    if (reader.Read(*packet) < 0) return false;
    seen.push_back(Seen(*packet));
    av_packet_unref(packet.get());
  }
  return true;
}

TEST(SharedDemuxer, ReadersTakingTurnsEachGetTheirOwnDemuxersPackets) {
  // B-frames behind AAC (a shifted decoding timeline), an edit list, and 29.97 fps.
  for (const char* clip : {"h264_bframes.mp4", "edit_list.mp4", "ntsc.mp4", "delayed_video.mp4"}) {
    SCOPED_TRACE(clip);
    const Opened opened = OpenProbed(Fixture(clip));
    ASSERT_GE(opened.video, 0);
    const std::vector<PacketSeen> alone = AloneFrom(opened);
    ASSERT_GT(alone.size(), 40u);
    const std::shared_ptr<SharedDemuxer> shared = Share(opened);
    ASSERT_NE(shared, nullptr);
    // Turns of one packet, of a few, and of more than a reader takes at once.
    for (size_t turn : {size_t{1}, size_t{3}, size_t{40}}) {
      SharedDemuxer::Reader first(shared), second(shared);
      std::vector<PacketSeen> firstSeen, secondSeen;
      ReadSome(second, 5, secondSeen);  // the second starts ahead
      bool more = true;
      while (more) more = ReadSome(first, turn, firstSeen) | ReadSome(second, turn + 1, secondSeen);
      EXPECT_EQ(firstSeen, alone) << "turns of " << turn;
      EXPECT_EQ(secondSeen, alone) << "turns of " << turn;
    }
  }
}

TEST(SharedDemuxer, AReaderThatSeeksWhileAnotherReadsGetsWhatItsOwnSeekGives) {
  const Opened opened = OpenProbed(Fixture("h264_bframes.mp4"));
  ASSERT_GE(opened.video, 0);
  const AVRational timeBase = opened.probed->streams[opened.video]->time_base;
  const int64_t at = av_rescale_q(5, AVRational{1, 1}, timeBase);
  const std::vector<PacketSeen> alone = AloneFrom(opened, &at);
  ASSERT_FALSE(alone.empty());
  const std::shared_ptr<SharedDemuxer> shared = Share(opened);
  ASSERT_NE(shared, nullptr);
  SharedDemuxer::Reader seeking(shared), reading(shared);
  std::vector<PacketSeen> seekingSeen, readingSeen;
  ReadSome(seeking, 30, seekingSeen);
  ASSERT_GE(seeking.Seek(at, AVSEEK_FLAG_BACKWARD), 0);
  seekingSeen.clear();
  ReadSome(reading, 7, readingSeen);  // moves the demuxer before the seeker's first read
  while (ReadSome(seeking, 4, seekingSeen)) ReadSome(reading, 3, readingSeen);
  EXPECT_EQ(seekingSeen, alone);
  // Back to the start: the whole stream again.
  seeking.Rewind();
  seekingSeen.clear();
  while (ReadSome(seeking, 9, seekingSeen)) ReadSome(reading, 1, readingSeen);
  EXPECT_EQ(seekingSeen, AloneFrom(opened));
}

// A fragmented movie, whose table grows as it reads; MPEG-2 in a movie, whose
// parser frames the packets anew; containers whose index is built otherwise.
TEST(SharedDemuxer, OnlyAMovieWhoseTableIsWholeAndWhosePacketsAreItsSamplesIsShared) {
  test_support::ScratchFolder work;
  const std::string fragmented = work.PathOf("fragmented.mp4");
  const std::string mpeg2 = work.PathOf("mpeg2.mov");
  const std::string prefix = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
  ASSERT_EQ(std::system((prefix + "-i '" + Fixture("h264_bframes.mp4") +
                         "' -c copy -movflags frag_keyframe+empty_moov '" + fragmented + "'")
                            .c_str()),
            0);
  ASSERT_EQ(std::system((prefix + "-i '" + Fixture("mpeg2.ts") + "' -c copy '" + mpeg2 + "'").c_str()), 0);
  for (const std::string& path : {fragmented, mpeg2, Fixture("h264_bframes.mkv"), Fixture("mpeg4_bframes.avi")}) {
    const Opened opened = OpenProbed(path);
    ASSERT_GE(opened.video, 0) << path;
    EXPECT_EQ(Share(opened), nullptr) << path;
  }
  EXPECT_NE(Share(OpenProbed(Fixture("h264_bframes.mp4"))), nullptr);
}

}  // namespace
}  // namespace stillreel

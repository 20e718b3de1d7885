#pragma once
// One demuxer that the decoders of a plan read in turn, each from a place of
// its own. A QuickTime demuxer holds the whole sample table of the file, some
// eighty bytes a frame: a demuxer for every worker would make a long file's
// sheet cost that many times over. Each reader keeps where it stands (the
// start, the seek it made, the last packet it took) and, when another reader
// moved the demuxer meanwhile, puts it back there exactly before it reads on:
// every sample of the table has its own decoding time, so reading on from a
// little before the last one taken finds the one after it again. Readers take a few packets at a time,
// so that turns are rare.
//
// Only a demuxer whose table is complete from the header and never changes
// while it reads is shared (an unfragmented QuickTime movie); readers look
// up keyframes in the stream's index without the lock.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "video/core/media_file.h"

namespace stillreel {

class SharedDemuxer {
 public:
  // True for a demuxer that may be shared: an unfragmented QuickTime movie
  // whose table of the stream reaches its end and whose packets are its
  // samples as they stand (no parser frames them anew).
  static bool CanShare(const MediaFile& file, const AVFormatContext& format, AVStream& stream);
  // Takes over a demuxer CanShare allows, reading stream (its parameters
  // probed) and setting the others aside.
  static std::shared_ptr<SharedDemuxer> Adopt(FormatContextPtr format, AVStream* stream);

  AVFormatContext* Format() const { return format_.get(); }
  AVStream* Stream() const { return stream_; }

  class Reader {
   public:
    // While interrupt (when given) is set, reads fail at once.
    explicit Reader(std::shared_ptr<SharedDemuxer> shared, const std::atomic<bool>* interrupt = nullptr)
        : shared_(std::move(shared)), interrupt_(interrupt) {}
    // The next packet of the stream, as av_read_frame gives it.
    int Read(AVPacket& packet);
    // av_seek_frame on the stream.
    int Seek(int64_t timestamp, int flags);
    // Back to the first packet.
    void Rewind();

   private:
    enum class Place { Start, AfterSeek, AfterPacket };
    int Fill();
    int ReadOwnPacket(AVPacket& packet);
    int Reposition();
    int ReadOnPastLastPacket();

    std::shared_ptr<SharedDemuxer> shared_;
    const std::atomic<bool>* interrupt_;
    std::deque<PacketPtr> taken_;  // read ahead, not yet handed out
    Place place_ = Place::Start;
    int64_t seekTimestamp_ = 0;
    int seekFlags_ = 0;
    int64_t lastDts_ = 0;  // of the last packet taken from the demuxer
    int end_ = 0;          // the read's error once the demuxer has no more for this reader
  };

  struct Key {  // only Open makes one
    explicit Key() = default;
  };
  SharedDemuxer(Key, FormatContextPtr format, AVStream* stream) : format_(std::move(format)), stream_(stream) {}

 private:
  std::mutex mutex_;
  FormatContextPtr format_;
  AVStream* stream_;
  const Reader* owner_ = nullptr;  // the reader the demuxer stands for now
  int64_t shift_ = 0;  // between the seek's times and the decoding times, as learnt
};

}  // namespace stillreel

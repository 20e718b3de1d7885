#pragma once
// The last frame from the packets of the file's end (packet_tail.h), read on
// a thread of its own while the caller goes on: through a reader of the job's
// one open of the file, the demuxer the decoders share where the container
// allows it, else a demuxer of its own (taking the probed stream's
// parameters), never a second open by path. The caller's decoder is not
// moved.
//
// The destructor stops the read (the reader's reads fail at once) and joins
// the thread: nothing the thread uses goes before it ends, since it holds the
// file and the shared demuxer itself.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "video/core/stream_extent.h"
#include "video/core/video_decoder.h"

namespace stillreel {

class BackgroundCount {
 public:
  // Null where no thread or reader can be had (the caller then reads the
  // packets itself). source must have its stream selected, on no timeline of
  // its own; it may be made to share its demuxer (VideoDecoder::ShareDemuxer).
  static std::unique_ptr<BackgroundCount> Start(VideoDecoder& source, int64_t firstPts);

  ~BackgroundCount();
  BackgroundCount(const BackgroundCount&) = delete;
  BackgroundCount& operator=(const BackgroundCount&) = delete;

  // What LastFrameFromPackets gave (last empty where the packets cannot be
  // believed), waiting for the read if it is still under way; read is false
  // where the reader could not be opened.
  struct Outcome {
    bool read = false;
    std::optional<LastFrame> last;
  };
  Outcome Result();

 private:
  struct Key {};

 public:
  BackgroundCount(Key, int64_t firstPts) : firstPts_(firstPts) {}

 private:
  void Read();

  std::atomic<bool> stop_{false};  // declared first: outlives the reader, which reads under it
  std::unique_ptr<VideoDecoder> reader_ = std::make_unique<VideoDecoder>();
  // The stream to adopt where no demuxer is shared.
  CodecParametersPtr parameters_;
  std::shared_ptr<const MediaFile> file_;
  int streamIndex_ = -1;
  int64_t firstPts_ = 0;
  Outcome result_;
  std::thread thread_;
};

}  // namespace stillreel

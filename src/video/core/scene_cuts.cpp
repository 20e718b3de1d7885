#include "video/core/scene_cuts.h"

#include <algorithm>

#include "video/core/filter_graph.h"
#include "video/core/plan_split.h"
#include "video/core/stop_check.h"
#include "video/core/video_decoder.h"

namespace stillreel {
namespace {

// The small picture the comparison works on: enough for a cut to show, so
// small that the scaling costs little beside the decode. Its shape need not
// be the video's: scdet compares whole pictures by their mean difference.
// scdet's own threshold (10 on its scale of 0 to 100) marks the cuts; it
// writes lavfi.scd.time on a picture that starts a new shot.
constexpr const char* kDetectionChain = "scale=256:144:flags=bilinear,format=yuv420p,scdet=threshold=10";
constexpr const char* kCutMark = "lavfi.scd.time";
// The comparison is small work; the decoder has the threads.
constexpr int kGraphThreads = 1;
constexpr int kFramesPerProgress = 32;
constexpr AVRational kMicroseconds{1, 1000000};

class SceneScanner {
 public:
  SceneScanner(VideoDecoder& decoder, const ScanProgress& progress) : decoder_(decoder), progress_(progress) {}

  std::optional<SceneScan> Run(std::string& error) {
    FramePtr frame = MakeFrame();
    FramePtr out = MakeFrame();
    int64_t pts = 0;
    while (decoder_.Next(*frame, pts) == DecodeStatus::Frame) {
      if (!Compare(*frame, *out)) {
        error = "the scene detection filter (scdet) cannot be had";
        return std::nullopt;
      }
      NoteTime(pts);
      av_frame_unref(frame.get());
      if (scan_.frameTimes.size() % kFramesPerProgress == 0 && !Continue()) return std::nullopt;
    }
    if (StopRequested()) return std::nullopt;
    if (scan_.frameTimes.empty()) {
      error = decoder_.LastError().empty() ? "no frame could be decoded" : decoder_.LastError();
      return std::nullopt;
    }
    scan_.endMicroseconds = scan_.frameTimes.back() + TypicalInterval();
    return std::move(scan_);
  }

 private:
  // Pushes the picture through the detection and reads the mark it left. A
  // picture of another shape than the ones before (a stream that changes
  // size) needs a new graph, and starts a new shot.
  bool Compare(const AVFrame& picture, AVFrame& out) {
    const int64_t index = static_cast<int64_t>(scan_.frameTimes.size());
    if (!graph_.Fits(picture)) {
      if (!graph_.Build(picture, kDetectionChain, kGraphThreads)) return false;
      if (index > 0) scan_.cutFrames.push_back(index);
    }
    if (!graph_.Push(picture)) return false;
    while (graph_.Pull(out)) {
      // scdet hands each picture on as it comes, so the pictures leave in order.
      if (av_dict_get(out.metadata, kCutMark, nullptr, 0) && pulled_ > 0 &&
          (scan_.cutFrames.empty() || scan_.cutFrames.back() != pulled_))
        scan_.cutFrames.push_back(pulled_);
      ++pulled_;
    }
    return true;
  }

  // Times never go back: a frame without a time, or one stamped before the
  // frame it follows, takes the time one typical interval after that frame.
  void NoteTime(int64_t pts) {
    const AVStream& stream = *decoder_.Stream();
    std::optional<int64_t> time;
    if (pts != AV_NOPTS_VALUE) {
      if (!firstPts_) firstPts_ = pts;
      time = av_rescale_q_rnd(pts - *firstPts_, stream.time_base, kMicroseconds, AV_ROUND_DOWN);  // cut, as the labels are
    }
    if (!scan_.frameTimes.empty() && (!time || *time <= scan_.frameTimes.back()))
      time = scan_.frameTimes.back() + TypicalInterval();
    scan_.frameTimes.push_back(time.value_or(0));
  }

  // The stream's average frame interval, else that of the frames so far, else 40 ms.
  int64_t TypicalInterval() const {
    const AVStream& stream = *decoder_.Stream();
    const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    if (rate.num > 0 && rate.den > 0) return std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), kMicroseconds));
    const size_t n = scan_.frameTimes.size();
    if (n > 1) return std::max<int64_t>(1, (scan_.frameTimes.back() - scan_.frameTimes.front()) / int64_t(n - 1));
    constexpr int64_t kFallbackInterval = 40000;
    return kFallbackInterval;
  }

  bool Continue() const {
    if (StopRequested()) return false;
    if (!progress_) return true;
    const AVFormatContext& format = *decoder_.Format();
    const int64_t duration = format.duration != AV_NOPTS_VALUE && format.duration > 0 ? format.duration : 0;
    const double share =
        duration > 0 ? std::clamp(static_cast<double>(scan_.frameTimes.back()) / static_cast<double>(duration), 0.0, 1.0)
                     : 0.0;
    return progress_(share);
  }

  VideoDecoder& decoder_;
  const ScanProgress& progress_;
  FilterGraph graph_;
  SceneScan scan_;
  std::optional<int64_t> firstPts_;
  int64_t pulled_ = 0;
};

}  // namespace

std::optional<SceneScan> ScanScenes(const std::string& path, const ScanProgress& progress, std::string& error) {
  VideoDecoder decoder;
  if (!decoder.Open(path) || !decoder.SelectFirstVideoStream() || !decoder.OpenCodec(DecoderThreadCount())) {
    error = decoder.LastError().empty() ? "the video could not be opened" : decoder.LastError();
    return std::nullopt;
  }
  SceneScanner scanner(decoder, progress);
  return scanner.Run(error);
}

}  // namespace stillreel

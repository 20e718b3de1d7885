#pragma once
// One opened video in the shape of the AVI file interface's steps: the file,
// its first video stream, the file and stream info, and a get-frame object
// that hands out packed DIBs by index. Both the program (for media files) and
// the frame-server module (for the media a script names) stand on it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "video/core/avi_types.h"
#include "video/core/deinterlacer.h"
#include "video/core/exact_frame_reader.h"
#include "video/core/frame_converter.h"
#include "video/core/picture_shape.h"
#include "video/core/plan_decoding.h"
#include "video/core/stream_timing.h"
#include "video/core/video_decoder.h"

namespace stillreel {

class VideoFile {
 public:
  bool Open(const std::string& path);
  bool SelectVideoStream();
  int64_t StreamStart();
  // The exact frame count; -1 on failure. With LengthNeeded::No, 0 in place
  // of the count, failing exactly when the count would.
  int64_t StreamLength(LengthNeeded needed = LengthNeeded::Yes);
  // The frame count the container states, without measuring: 0 when it
  // states none, -1 without a selected stream. A plan made before the count
  // is measured goes by it (see PlanFrames).
  int64_t StatedFrameCount() const;
  // With LengthNeeded::No, dwLength is 0 and the rest as with the count.
  bool ReadFileInfo(AviFileInfo& info, LengthNeeded needed = LengthNeeded::Yes);
  bool ReadStreamInfo(AviStreamInfo& info);
  // dwRate and dwScale of the file info alone, without measuring the length:
  // false exactly when ReadFileInfo would fail; 0 and 0 without a video stream.
  bool ReadFrameRate(int32_t& rate, int32_t& scale);
  // request null asks for the best display format: here the same 24-bit frames.
  bool OpenGetFrame(const BitmapInfoHeader* request);
  // After OpenGetFrame and before PlanFrames: every frame handed out from now
  // on is a cell of this size, the picture fitted on black in one scale (see
  // frame_converter.h). False, changing nothing, for a size no DIB may have or
  // once a plan is under way.
  bool SetCellSize(int64_t width, int64_t height);
  // Every index the coming fetches will ask for, in their order. Their frames
  // are then decoded ahead on worker threads and handed out by GetFrame in
  // that order, the same bytes as without a plan, with at most budgetBytes of
  // frames waiting. A plan of one frame (or none) starts no workers.
  // Before the count is measured, a container that states one plans by it,
  // so the workers start at once; measuring the count later keeps the plan
  // only if the count is the same (otherwise the frames are fetched one by
  // one, and a caller that takes its indexes from the count plans again).
  bool PlanFrames(const std::vector<int64_t>& indexes, int64_t budgetBytes);
  const uint8_t* GetFrame(int64_t index);
  // The frame on screen at t0 + position (ExactFrameReader::FetchShownAt).
  const uint8_t* GetFrameShownAt(const StreamTime& position);
  // The presentation time after t0 of the frame the last fetch handed out;
  // false when it handed out none.
  bool ReadFrameTime(StreamTime& time) const;
  // The index GetFrame gives the frame the last fetch handed out for; false
  // when it handed out none or the frame is on screen at no index.
  bool ReadFrameIndex(int64_t& index) const;
  // The demuxer's name and the video stream's codec name; "" when there is none.
  const char* ContainerName() const;
  const char* CodecName() const;
  // The exact rate, whether the stream states one, and the duration from the
  // first frame's start to the last frame's end; measures the length.
  bool ReadStreamTimes(StreamTimes& times);
  void CloseGetFrame();
  // The workers of the plan under way (0 without one).
  size_t PlanWorkerCount() const { return plan_ ? plan_->WorkerCount() : 0; }
  void ReleaseStream() { CloseGetFrame(); streamSelected_ = false; }

  const std::string& LastError() const { return decoder_.LastError(); }

 private:
  bool EnsureStreamParameters();
  bool EnsureVideoStream();
  bool EnsureStartMeasured();
  void FollowJumpingTimestamps();
  bool EnsureLengthMeasured();
  void EstimateFromHeader();
  void DropPlanUnlessCounted(int64_t frameCount);
  std::vector<int64_t> IndexedKeyframes() const;
  bool PastReportedEnd(int64_t index) const;
  bool RequestFits(const BitmapInfoHeader& request) const;
  ExactFrameReader* Reader();
  const uint8_t* ConvertFetched(const AVFrame* picture);
  const uint8_t* FetchIndex(int64_t index);
  const uint8_t* WithReason(const uint8_t* dib);

  VideoDecoder decoder_;
  bool opened_ = false;
  bool parametersRead_ = false;
  bool streamSelected_ = false;
  bool startMeasured_ = false;
  bool lengthMeasured_ = false;
  PictureShape shape_;
  int64_t shownWidth_ = 0, shownHeight_ = 0;
  StreamTiming timing_;
  int64_t frameCount_ = 0;
  int64_t endPts_ = 0;  // where the last frame ends, once the length is measured
  bool rateStated_ = false;
  std::optional<StreamTime> lastFrameTime_;  // of the frame last handed out
  std::optional<int64_t> lastFrameIndex_;    // of the frame last handed out, when it has one
  bool getFrameOpen_ = false;
  std::unique_ptr<ExactFrameReader> reader_;  // null while a plan has the decoding
  std::unique_ptr<FrameConverter> converter_;
  CellSize cell_;
  DeinterlacedFetch deinterlaced_;
  std::unique_ptr<PlanDecoding> plan_;
  int64_t planCount_ = 0;  // the frame count plan_ went by
  PlannedFrames::Dib planned_;  // the frame last handed out from the plan
};

}  // namespace stillreel

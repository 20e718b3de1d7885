#pragma once
// One opened video in the shape of the AVI file interface's steps: the file,
// its first video stream, the file and stream info, and a get-frame object
// that hands out packed DIBs by index. Both the program (for media files) and
// the frame-server module (for the media a script names) stand on it. Each
// step is the video table's entry of that role (video_table.h holds the one
// description); the notes here say only how this class keeps to it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "video/core/avi_types.h"
#include "video/core/background_count.h"
#include "video/core/deinterlacer.h"
#include "video/core/exact_frame_reader.h"
#include "video/core/frame_converter.h"
#include "video/core/picture_shape.h"
#include "video/core/shared_demuxer.h"
#include "video/core/plan_decoding.h"
#include "video/core/stream_timing.h"
#include "video/core/video_decoder.h"

namespace stillreel {

class VideoFile {
 public:
  bool Open(const std::string& path);
  // The file a caller opened as path: read through a duplicate of descriptor.
  bool Open(const std::string& path, int descriptor);
  bool SelectVideoStream();
  // Another reader of first's video, its stream selected, its start (and the
  // count, where first knows it) taken from first, reading first's demuxer,
  // which first and its siblings then share; false where the container
  // allows no sharing.
  // first must not be in use on another thread meanwhile.
  bool OpenSibling(VideoFile& first);
  int64_t StreamStart();
  // stream_length, or with LengthNeeded::No stream_length_unmeasured.
  int64_t StreamLength(LengthNeeded needed = LengthNeeded::Yes);
  int64_t StatedFrameCount() const;  // stream_length_stated
  // file_info, or with LengthNeeded::No file_info_without_length.
  bool ReadFileInfo(AviFileInfo& info, LengthNeeded needed = LengthNeeded::Yes);
  bool ReadStreamInfo(AviStreamInfo& info);
  bool ReadFrameRate(int32_t& rate, int32_t& scale);
  bool OpenGetFrame(const BitmapInfoHeader* request);
  // Refused once a plan is under way.
  bool SetCellSize(int64_t width, int64_t height);
  // With at most budgetBytes of frames waiting. A container that states its
  // count is planned by it at once (see stream_length_stated).
  bool PlanFrames(const std::vector<int64_t>& indexes, int64_t budgetBytes);
  // On: each plan's workers leave their decoders where their last frames
  // left them, for the next plan (see kept_decoders.h). Off: the plan under
  // way ends and the kept decoders are let go.
  void KeepPlanDecoders(bool keep);
  const uint8_t* GetFrame(int64_t index);
  // ExactFrameReader::FetchShownAt.
  const uint8_t* GetFrameShownAt(const StreamTime& position);
  bool ReadFrameTime(StreamTime& time) const;
  bool ReadFrameIndex(int64_t& index) const;
  // nearest_frame.
  bool ReadNearestFrame(const StreamTime& position, int64_t& index);
  const char* ContainerName() const;
  const char* CodecName() const;
  // What the user should know about the stream's colours ("" for most; see
  // dolby_vision.h).
  const char* ColourWarning() const;
  bool ReadStreamTimes(StreamTimes& times);
  void CloseGetFrame();
  // The workers of the plan under way (0 without one).
  size_t PlanWorkerCount() const { return plan_ ? plan_->WorkerCount() : 0; }
  void ReleaseStream() {
    CloseGetFrame();
    state_.held = Held::Nothing;
  }

  const std::string& LastError() const { return decoder_.LastError(); }

 private:
  bool EnsureStreamParameters();
  bool EnsureVideoStream();
  bool EnsureStartMeasured();
  std::optional<int64_t> DecodeFirstFrame();
  bool FollowJumpingTimestamps();
  bool FollowUnevenSpacing();
  bool FollowElementaryStream();
  bool EnsureLengthMeasured();
  std::optional<LastFrame> LastFrameOfPackets(bool& decoderMoved);
  void EstimateFromHeader();
  bool PlanOutcounted() const;
  std::vector<int64_t> IndexedKeyframes() const;
  bool PastReportedEnd(int64_t index) const;
  bool RequestFits(const BitmapInfoHeader& request) const;
  ExactFrameReader* Reader();
  template <typename Fetch>
  const AVFrame* WithCount(Fetch fetch);
  const uint8_t* ConvertFetched(const AVFrame* picture);
  const uint8_t* FetchIndex(int64_t index);
  const uint8_t* WithReason(const uint8_t* dib);

  VideoDecoder decoder_;
  // The count being read from the packets since the start was measured.
  std::unique_ptr<BackgroundCount> count_;
  // How far the file has been read, each stage holding the ones before it:
  // the container open, its streams' parameters probed, the first frame's
  // time measured, the frame count known.
  enum class Read { Nothing, Container, Parameters, Start, Count };
  // The steps whose objects the caller holds: the stream, then also the
  // get-frame object.
  enum class Held { Nothing, Stream, GetFrame };
  struct State {
    Read read = Read::Nothing;
    Held held = Held::Nothing;
  };
  bool HasRead(Read stage) const { return state_.read >= stage; }
  bool Holds(Held step) const { return state_.held >= step; }

  State state_;
  std::vector<int> timedStreams_;  // the header's audio and video streams (file_start.h)
  PictureShape shape_;
  int64_t shownWidth_ = 0, shownHeight_ = 0;
  StreamTiming timing_;
  int64_t frameCount_ = 0;
  int64_t endPts_ = 0;  // where the last frame ends, once the length is measured
  std::optional<StreamTime> lastFrameTime_;  // of the frame last handed out
  std::optional<int64_t> lastFrameIndex_;    // of the frame last handed out, when it has one
  std::unique_ptr<ExactFrameReader> reader_;  // null while a plan has the decoding
  std::unique_ptr<FrameConverter> converter_;
  CellSize cell_;
  DeinterlacedFetch deinterlaced_;
  std::unique_ptr<KeptDecoders> kept_;  // outlives plan_, whose workers fill it
  std::unique_ptr<PlanDecoding> plan_;
  int64_t planCount_ = 0;  // the frame count plan_ went by
  PlannedFrames::Dib planned_;  // the frame last handed out from the plan
};

}  // namespace stillreel

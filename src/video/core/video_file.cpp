#include "video/core/video_file.h"

#include <algorithm>
#include <limits>

#include "video/core/frame_size_limit.h"
#include "video/core/packed_dib.h"
#include "video/core/stream_extent.h"
#include "video/core/stream_timeline.h"

namespace stillreel {
namespace {

constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();

int32_t ToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMaxInt32)); }

}  // namespace

bool VideoFile::Open(const std::string& path) {
  opened_ = decoder_.OpenContainer(path);
  return opened_;
}

bool VideoFile::EnsureStreamParameters() {
  if (!opened_) return false;
  if (!parametersRead_) parametersRead_ = decoder_.ReadStreamParameters();
  return parametersRead_;
}

// The first video stream, picked once for the file info and the stream steps.
bool VideoFile::EnsureVideoStream() {
  if (!EnsureStreamParameters()) return false;
  if (decoder_.Stream()) return true;
  if (!decoder_.SelectFirstVideoStream()) return false;
  const AVStream& stream = *decoder_.Stream();
  shape_ = ShapeOf(*decoder_.Format(), *decoder_.Stream());
  ShownSize(shape_, stream.codecpar->width, stream.codecpar->height, shownWidth_, shownHeight_);
  return true;
}

bool VideoFile::SelectVideoStream() {
  streamSelected_ = EnsureVideoStream();
  return streamSelected_;
}

// The frame timing: t0 from decoding the top of the file, which every index
// needs. Without a decoder, or when the top shows no frame, t0 and the count
// both come from the container's header, and nothing is left to measure.
bool VideoFile::EnsureStartMeasured() {
  if (startMeasured_) return true;
  if (!EnsureVideoStream()) return false;
  timing_ = decoder_.BaseTiming();
  rateStated_ = StatesFrameRate(decoder_.Stream()->avg_frame_rate, decoder_.Stream()->r_frame_rate);
  std::optional<int64_t> first;
  if (decoder_.HasCodec() || decoder_.OpenCodec(DecoderThreadCount())) first = MeasureFirstFrame(decoder_);
  if (first) timing_.firstPts = *first;
  else EstimateFromHeader();
  if (first) FollowJumpingTimestamps();
  startMeasured_ = true;
  return true;
}

// A file whose timestamps jump gets one continuous timeline, from a read of
// the whole file, which also gives the count; the probe that decides is cheap.
void VideoFile::FollowJumpingTimestamps() {
  if (!TimestampsMayJump(decoder_.Format(), decoder_.Stream(), decoder_.Path())) return;
  std::shared_ptr<const StreamTimeline> timeline =
      ScanTimeline(decoder_.Path(), decoder_.Stream()->index, timing_.FrameInterval());
  if (!timeline) return;
  decoder_.SetTimeline(timeline);
  frameCount_ = timing_.CountThrough(timeline->LastTime());
  // The read gives no decoded frame, so the last one lasts one frame interval.
  endPts_ = timeline->LastTime() + timing_.FrameInterval();
  lengthMeasured_ = true;
}

void VideoFile::EstimateFromHeader() {
  StreamExtent estimate = EstimateStreamExtent(decoder_);
  timing_.firstPts = estimate.firstPts;
  frameCount_ = timing_.SlotOf(estimate.lastPts);
  endPts_ = estimate.lastPts;  // the end the container reports
  lengthMeasured_ = true;
}

// The count, from decoding the end of the file, once it is wanted. The
// decoder moves, so a reader on it seeks at its next fetch.
bool VideoFile::EnsureLengthMeasured() {
  if (!EnsureStartMeasured()) return false;
  if (lengthMeasured_) return true;
  std::optional<LastFrame> last;
  if (decoder_.HasCodec() || decoder_.OpenCodec(DecoderThreadCount()))
    last = MeasureLastFrame(decoder_, timing_.firstPts);
  if (last) {
    frameCount_ = timing_.CountThrough(last->pts);
    endPts_ = last->pts + (last->duration > 0 ? last->duration : timing_.FrameInterval());
  } else {
    endPts_ = EstimateStreamExtent(decoder_).lastPts;
    frameCount_ = timing_.SlotOf(endPts_);
  }
  lengthMeasured_ = true;
  if (reader_) {
    reader_->ForgetPosition();
    reader_->LearnFrameCount(frameCount_);
  }
  DropPlanUnlessCounted(frameCount_);
  // The plan's workers decode; a fetch outside the plan opens this decoder
  // again. A reader on it (one that asked for the count mid-fetch) keeps it.
  if (plan_ && !reader_) decoder_.CloseCodec();
  return true;
}

// A plan made by the stated count decodes exactly the frames of the measured
// one only when the two agree.
void VideoFile::DropPlanUnlessCounted(int64_t frameCount) {
  if (!plan_ || planCount_ == frameCount) return;
  plan_.reset();  // stops and joins the workers
}

// The frame indexes of the keyframes the container's index lists, ascending:
// only a guide to how much each planned run must decode (an index may time
// its entries by decoding order, a frame or two before they show).
std::vector<int64_t> VideoFile::IndexedKeyframes() const {
  std::vector<int64_t> keyframes;
  AVStream* stream = decoder_.Stream();
  if (!stream) return keyframes;
  const int entries = avformat_index_get_entries_count(stream);
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
    if (entry && (entry->flags & AVINDEX_KEYFRAME) && entry->timestamp != AV_NOPTS_VALUE)
      keyframes.push_back(timing_.SlotOf(entry->timestamp));
  }
  std::sort(keyframes.begin(), keyframes.end());
  keyframes.erase(std::unique(keyframes.begin(), keyframes.end()), keyframes.end());
  return keyframes;
}

int64_t VideoFile::StatedFrameCount() const {
  if (!streamSelected_ || !decoder_.Stream()) return -1;
  return std::clamp<int64_t>(decoder_.Stream()->nb_frames, 0, kMaxInt32);
}

int64_t VideoFile::StreamStart() { return streamSelected_ ? 0 : -1; }

int64_t VideoFile::StreamLength(LengthNeeded needed) {
  if (!streamSelected_) return -1;
  if (needed == LengthNeeded::No) return 0;
  return EnsureLengthMeasured() ? frameCount_ : -1;
}

bool VideoFile::ReadFileInfo(AviFileInfo& info, LengthNeeded needed) {
  if (!EnsureStreamParameters()) return false;
  info = AviFileInfo{};
  if (!EnsureVideoStream()) return true;  // no video: an empty file info, as for an audio-only AVI
  EnsureStartMeasured();
  if (needed == LengthNeeded::Yes) EnsureLengthMeasured();
  info.dwWidth = ToInt32(shownWidth_);
  info.dwHeight = ToInt32(shownHeight_);
  info.dwRate = timing_.frameRate.num;
  info.dwScale = timing_.frameRate.den;
  info.dwLength = needed == LengthNeeded::Yes ? ToInt32(frameCount_) : 0;
  return true;
}

bool VideoFile::ReadFrameRate(int32_t& rate, int32_t& scale) {
  if (!EnsureStreamParameters()) return false;
  rate = scale = 0;
  if (!EnsureVideoStream()) return true;
  const StreamTiming timing = decoder_.BaseTiming();
  rate = timing.frameRate.num;
  scale = timing.frameRate.den;
  return true;
}

bool VideoFile::ReadStreamInfo(AviStreamInfo& info) {
  if (!streamSelected_) return false;
  info = AviStreamInfo{};
  info.rcFrame.right = ToInt32(shownWidth_);
  info.rcFrame.bottom = ToInt32(shownHeight_);
  return true;
}

bool VideoFile::RequestFits(const BitmapInfoHeader& request) const {
  return request.biSize == sizeof(BitmapInfoHeader) && request.biPlanes == 1 && request.biBitCount == 24 &&
         request.biCompression == 0 && request.biWidth == shownWidth_ && request.biHeight == shownHeight_;
}

bool VideoFile::OpenGetFrame(const BitmapInfoHeader* request) {
  CloseGetFrame();
  if (!streamSelected_ || !FrameSizeAllowed(shownWidth_, shownHeight_)) return false;
  if (request && !RequestFits(*request)) return false;
  if (!EnsureStartMeasured()) return false;
  if (!decoder_.HasCodec() && !decoder_.OpenCodec(DecoderThreadCount())) return false;  // no decoder for the stream
  reader_.reset();
  if (!Reader()) return false;
  cell_ = CellSize{};
  converter_ = std::make_unique<FrameConverter>(shape_);
  getFrameOpen_ = true;
  return true;
}

bool VideoFile::SetCellSize(int64_t width, int64_t height) {
  if (!getFrameOpen_ || plan_ || !FrameSizeAllowed(width, height) || !BgrImageBytes(width, height)) return false;
  cell_ = CellSize{width, height};
  converter_ = std::make_unique<FrameConverter>(shape_, cell_);
  return true;
}

// The reader on the calling thread. A plan with workers frees this decoder
// while it runs; a fetch outside the plan opens it again.
// Until the count is measured, the reader asks for it only on reaching the
// end of the stream.
ExactFrameReader* VideoFile::Reader() {
  if (reader_ || !(decoder_.HasCodec() || decoder_.OpenCodec(DecoderThreadCount()))) return reader_.get();
  if (lengthMeasured_) reader_ = std::make_unique<ExactFrameReader>(decoder_, timing_, frameCount_);
  else reader_ = std::make_unique<ExactFrameReader>(decoder_, timing_, [this] { EnsureLengthMeasured(); });
  return reader_.get();
}

// An index beyond the end the container reports is likely past the real end:
// measuring the count first spares decoding on to the end to find nothing.
bool VideoFile::PastReportedEnd(int64_t index) const {
  return timing_.SlotEnd(index) > EstimateStreamExtent(decoder_).lastPts;
}

bool VideoFile::PlanFrames(const std::vector<int64_t>& indexes, int64_t budgetBytes) {
  plan_.reset();
  planned_.reset();
  if (!getFrameOpen_ || !EnsureStartMeasured()) return false;
  const int64_t stated = lengthMeasured_ ? 0 : StatedFrameCount();
  if (stated <= 0 && !EnsureLengthMeasured()) return false;
  planCount_ = stated > 0 ? stated : frameCount_;
  const BitmapInfoHeader header =
      cell_.IsSet() ? MakeBgrHeader(cell_.width, cell_.height) : MakeBgrHeader(shownWidth_, shownHeight_);
  const PlanStream stream{decoder_.Path(), timing_, planCount_, shape_, cell_,
                          int64_t{sizeof header} + header.biSizeImage, decoder_.SharedTimeline()};
  try {
    // Every worker's decoder threads hold a picture each: huge frames get fewer.
    const int cores = DecoderThreadsWithinBudget(
        MachineCores(), {decoder_.Stream()->codecpar->width, decoder_.Stream()->codecpar->height});
    plan_ = std::make_unique<PlanDecoding>(stream, indexes, budgetBytes, cores, IndexedKeyframes());
  } catch (const std::exception&) {
    return false;  // the frames are then fetched one by one, as without a plan
  }
  if (plan_->WorkerCount() == 0) {
    plan_.reset();
  } else {
    reader_.reset();  // the workers have their own decoders
    deinterlaced_.Forget();
    // This decoder's memory is not needed, unless it is yet to measure the
    // count (closing and opening it again would cost a 4K decoder a tenth of
    // a second).
    if (lengthMeasured_) decoder_.CloseCodec();
  }
  return true;
}

const uint8_t* VideoFile::GetFrame(int64_t index) {
  const uint8_t* dib = FetchIndex(index);
  if (dib) lastFrameIndex_ = index;
  return dib;
}

const uint8_t* VideoFile::FetchIndex(int64_t index) {
  lastFrameTime_.reset();
  lastFrameIndex_.reset();
  decoder_.ForgetError();
  if (!getFrameOpen_) return nullptr;
  planned_.reset();
  // A plan made by the stated count hands out nothing before the count is
  // measured: only the measured count says which indexes lie past the end,
  // and measuring drops the plan when the two differ.
  if (plan_ && !lengthMeasured_) EnsureLengthMeasured();
  if (plan_) {
    PlannedFrames::Taken taken = plan_->Take(index);
    if (taken.planned) {
      planned_ = std::move(taken.dib);
      if (planned_) lastFrameTime_ = taken.frameTime;
      return WithReason(planned_ ? planned_->data() : nullptr);
    }
  }
  if (!lengthMeasured_ && PastReportedEnd(index)) EnsureLengthMeasured();
  ExactFrameReader* reader = Reader();
  return WithReason(reader ? ConvertFetched(deinterlaced_.Fetch(*reader, index)) : nullptr);
}

// A fetch that gave nothing and no reason of its own: frames the pixel limit
// refused, in this decoder or a worker's (which keeps its own reasons), say so.
const uint8_t* VideoFile::WithReason(const uint8_t* dib) {
  if (!dib && decoder_.LastError().empty()) decoder_.NoteRefusedFrames();
  return dib;
}

// A single still: never planned, and it needs no frame count.
const uint8_t* VideoFile::GetFrameShownAt(const StreamTime& position) {
  lastFrameTime_.reset();
  lastFrameIndex_.reset();
  decoder_.ForgetError();
  if (!getFrameOpen_) return nullptr;
  planned_.reset();
  ExactFrameReader* reader = Reader();
  if (!reader) return nullptr;
  const uint8_t* dib = ConvertFetched(deinterlaced_.FetchShownAt(*reader, position));
  if (dib) lastFrameIndex_ = deinterlaced_.ShownFrameIndex();
  return WithReason(dib);
}

const uint8_t* VideoFile::ConvertFetched(const AVFrame* picture) {
  const uint8_t* dib = picture ? converter_->Convert(*picture) : nullptr;
  if (dib) lastFrameTime_ = deinterlaced_.ShownFrameTime();
  return dib;
}

bool VideoFile::ReadFrameTime(StreamTime& time) const {
  if (!lastFrameTime_) return false;
  time = *lastFrameTime_;
  return true;
}

bool VideoFile::ReadFrameIndex(int64_t& index) const {
  if (!lastFrameIndex_) return false;
  index = *lastFrameIndex_;
  return true;
}

const char* VideoFile::ContainerName() const {
  const AVFormatContext* format = decoder_.Format();
  return format && format->iformat && format->iformat->name ? format->iformat->name : "";
}

const char* VideoFile::CodecName() const {
  const AVStream* stream = decoder_.Stream();
  return stream && stream->codecpar ? avcodec_get_name(stream->codecpar->codec_id) : "";
}

bool VideoFile::ReadStreamTimes(StreamTimes& times) {
  if (!streamSelected_ || !EnsureLengthMeasured()) return false;
  times = StreamTimes{};
  times.rate = timing_.frameRate.num;
  times.scale = timing_.frameRate.den;
  times.timesKnown = rateStated_ ? 1 : 0;
  times.duration = timing_.SinceStart(std::max(endPts_, timing_.firstPts));
  return true;
}

void VideoFile::CloseGetFrame() {
  lastFrameTime_.reset();
  lastFrameIndex_.reset();
  plan_.reset();  // stops and joins the workers
  planned_.reset();
  reader_.reset();
  deinterlaced_.Forget();
  converter_.reset();
  getFrameOpen_ = false;
}

}  // namespace stillreel

#include "video/core/video_file.h"

#include <algorithm>
#include <limits>

#include "video/core/dolby_vision.h"
#include "video/core/elementary_stream.h"
#include "video/core/frame_times.h"
#include "video/core/index_lead.h"
#include "video/core/file_start.h"
#include "video/core/first_frame_time.h"
#include "video/core/frame_size_limit.h"
#include "video/core/packed_dib.h"
#include "video/core/packet_tail.h"
#include "video/core/stream_extent.h"
#include "video/core/stream_timeline.h"

namespace stillreel {
namespace {

constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();

int32_t ToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMaxInt32)); }

// A copy the plan's workers share; null when memory runs out.
std::shared_ptr<const AVCodecParameters> CopyOfParameters(const AVCodecParameters& parameters) {
  CodecParametersPtr copy(avcodec_parameters_alloc());
  if (!copy || avcodec_parameters_copy(copy.get(), &parameters) < 0) return nullptr;
  return std::shared_ptr<const AVCodecParameters>(copy.release(), CodecParametersDeleter{});
}

}  // namespace

bool VideoFile::Open(const std::string& path) {
  ForgetRefusedFrameSize();
  count_.reset();
  state_ = State{decoder_.OpenContainer(path) ? Read::Container : Read::Nothing, Held::Nothing};
  return HasRead(Read::Container);
}

bool VideoFile::Open(const std::string& path, int descriptor) {
  ForgetRefusedFrameSize();
  count_.reset();
  state_ = State{decoder_.OpenContainer(path, descriptor) ? Read::Container : Read::Nothing, Held::Nothing};
  return HasRead(Read::Container);
}

bool VideoFile::OpenSibling(VideoFile& first) {
  if (!first.EnsureStartMeasured()) return false;
  std::shared_ptr<SharedDemuxer> shared = first.decoder_.ShareDemuxer();
  if (!shared) return false;
  if (first.reader_) first.reader_->ForgetPosition();
  count_.reset();
  decoder_.OpenShared(std::move(shared), first.decoder_.File());
  timedStreams_ = first.timedStreams_;
  shape_ = first.shape_;
  shownWidth_ = first.shownWidth_;
  shownHeight_ = first.shownHeight_;
  timing_ = first.timing_;
  frameCount_ = first.frameCount_;
  endPts_ = first.endPts_;
  state_ = State{first.state_.read, Held::Nothing};
  return true;
}

bool VideoFile::EnsureStreamParameters() {
  if (!HasRead(Read::Container)) return false;
  if (!HasRead(Read::Parameters)) {
    timedStreams_ = TimedStreamsOf(*decoder_.Format());  // before probing sets the others aside
    if (decoder_.ReadStreamParameters()) state_.read = Read::Parameters;
  }
  return HasRead(Read::Parameters);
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
  if (EnsureVideoStream()) {
    state_.held = std::max(state_.held, Held::Stream);
    return true;
  }
  ReleaseStream();
  return false;
}

// The frame timing: t0 from the top of the file, which every index needs:
// the container's first packet where it tells, else a decode. When neither
// tells (no decoder, or the top shows no frame), t0 and the count both come
// from the container's header, and nothing is left to measure.
bool VideoFile::EnsureStartMeasured() {
  if (HasRead(Read::Start)) return true;
  if (!EnsureVideoStream()) return false;
  timing_ = decoder_.BaseTiming();
  std::optional<int64_t> first = FirstFrameFromPackets(decoder_);
  if (!first) first = DecodeFirstFrame();
  bool counted = true;
  if (first) {
    timing_.firstPts = *first;
    counted = FollowElementaryStream() || FollowJumpingTimestamps() || FollowUnevenSpacing();
  } else {
    EstimateFromHeader();
  }
  timing_.fileStartPts = FileStartPts(
      EarliestStreamStart(decoder_.File(), *decoder_.Format(), timedStreams_, decoder_.Stream()->index),
      timing_.firstPts, timing_.timeBase);
  state_.read = counted ? Read::Count : Read::Start;
  // The count is read from the packets of the file's end meanwhile, so that
  // a plan made by the stated count need not wait for it.
  if (!counted) count_ = BackgroundCount::Start(decoder_, timing_.firstPts);
  return true;
}

// One thread gives the first frame soonest (frame threads each take a
// packet before any frame comes out); a decoder opened here is closed again,
// so that the fetches get all their threads.
std::optional<int64_t> VideoFile::DecodeFirstFrame() {
  if (decoder_.HasCodec()) return MeasureFirstFrame(decoder_);
  if (!decoder_.OpenCodec(1)) return std::nullopt;
  std::optional<int64_t> first = MeasureFirstFrame(decoder_);
  decoder_.CloseCodec();
  return first;
}

// A file whose timestamps jump gets one continuous timeline, from a read of
// the whole file, which also gives the count; the probe that decides is
// cheap, and a small file is simply read.
// True when it gave the count.
bool VideoFile::FollowJumpingTimestamps() {
  if (!SmallEnoughToReadWhole(decoder_.Format()) &&
      !TimestampsMayJump(decoder_.Format(), decoder_.Stream(), decoder_.File()))
    return false;
  std::shared_ptr<const StreamTimeline> timeline =
      ScanTimeline(decoder_.File(), decoder_.Stream()->index, timing_.FrameInterval());
  if (!timeline) return false;
  decoder_.SetTimeline(timeline);
  frameCount_ = timing_.CountThrough(timeline->LastTime());
  // The read gives no decoded frame, so the last one lasts one frame interval.
  endPts_ = timeline->LastTime() + timing_.FrameInterval();
  return true;
}

// Raw MPEG video gets its frames' times from one parser pass over the file
// (see elementary_stream.h), which also gives the count; frames that are not
// evenly spaced (soft telecine) keep every frame's time.
bool VideoFile::FollowElementaryStream() {
  if (!IsElementaryMpegVideo(decoder_.Format())) return false;
  std::shared_ptr<const StreamTimeline> timeline = ScanElementaryStream(decoder_.File(), decoder_.Stream()->index);
  if (!timeline) return false;
  decoder_.SetTimeline(timeline);
  std::vector<int64_t> times = timeline->StampedTimes();
  timing_.firstPts = times.front();
  // The parser gives no decoded frame, so the last one lasts one frame interval.
  endPts_ = times.back() + timing_.FrameInterval();
  if (EvenlySpaced(times, timing_.timeBase, timing_.frameRate)) {
    frameCount_ = timing_.CountThrough(times.back());
  } else {
    frameCount_ = static_cast<int64_t>(times.size());
    timing_.frames = std::make_shared<const FrameTimes>(std::move(times), endPts_);
  }
  return true;
}

// A file whose frames are not evenly spaced gets every frame's time, from a
// read of every packet, which also gives the count; evenly spaced files (the
// cheap look says so) keep indexes by the rate and pay no read.
bool VideoFile::FollowUnevenSpacing() {
  AVStream* stream = decoder_.Stream();
  if (!decoder_.Format() || !stream || !SpacingMayVary(*decoder_.Format(), *stream, timing_.frameRate)) return false;
  std::shared_ptr<const FrameTimes> frames =
      ScanFrameTimes(decoder_.File(), stream->index, timing_.frameRate, timing_.firstPts);
  if (!frames) return false;
  timing_.frames = frames;
  frameCount_ = frames->Count();
  endPts_ = frames->End();
  return true;
}

void VideoFile::EstimateFromHeader() {
  StreamExtent estimate = EstimateStreamExtent(decoder_);
  timing_.firstPts = estimate.firstPts;
  frameCount_ = timing_.SlotOf(estimate.lastPts);
  endPts_ = estimate.lastPts;  // the end the container reports
}

// The packets' last frame: the read started with the start where there is
// one, else a read on this decoder.
std::optional<LastFrame> VideoFile::LastFrameOfPackets(bool& decoderMoved) {
  if (const std::unique_ptr<BackgroundCount> count = std::move(count_)) {
    BackgroundCount::Outcome outcome = count->Result();
    if (outcome.read) return outcome.last;
  }
  decoderMoved = true;
  return LastFrameFromPackets(decoder_, timing_.firstPts);
}

// The count, from the packets of the file's end, else from decoding it, once
// it is wanted. Where this decoder moves, a reader on it seeks at its next
// fetch.
bool VideoFile::EnsureLengthMeasured() {
  if (!EnsureStartMeasured()) return false;
  if (HasRead(Read::Count)) return true;
  bool decoderMoved = false;
  std::optional<LastFrame> last = LastFrameOfPackets(decoderMoved);
  if (!last && (decoder_.HasCodec() || decoder_.OpenCodec(DecoderThreadCount()))) {
    decoderMoved = true;
    last = MeasureLastFrame(decoder_, timing_.firstPts);
  }
  // Frames the pixel limit refused end a decode early, but not the video:
  // its length is then unknown.
  if (IsOversizedFrameProblem(decoder_.LastError())) return false;
  if (last) {
    frameCount_ = timing_.CountThrough(last->pts);
    endPts_ = last->pts + (last->duration > 0 ? last->duration : timing_.FrameInterval());
  } else {
    endPts_ = EstimateStreamExtent(decoder_).lastPts;
    frameCount_ = timing_.SlotOf(endPts_);
  }
  state_.read = Read::Count;
  if (reader_) {
    if (decoderMoved) reader_->ForgetPosition();
    reader_->LearnFrameCount(frameCount_);
  }
  // A plan made by the stated count goes on while another count is measured:
  // the plan that replaces it takes over its frames (PlanFrames), or the next
  // fetch lets it go (FetchIndex).
  // The plan's workers decode; a fetch outside the plan opens this decoder
  // again. A reader on it (one whose fetch asked for the count and is to be
  // asked again) keeps it.
  if (plan_ && !reader_) decoder_.CloseCodec();
  return true;
}

// A plan made by a count the measured one proved wrong: its frames past the
// end are not the video's.
bool VideoFile::PlanOutcounted() const { return plan_ && HasRead(Read::Count) && planCount_ != frameCount_; }

// The frame indexes of the keyframes the container's index lists, ascending,
// at their presentation (an index of decode times less its lead, see
// index_lead.h): a guide to how the plan deals its frames and how much each
// run must decode.
std::vector<int64_t> VideoFile::IndexedKeyframes() const {
  std::vector<int64_t> keyframes;
  AVStream* stream = decoder_.Stream();
  if (!stream) return keyframes;
  const int64_t lead = decoder_.Timeline() ? 0 : IndexLead(*stream, timing_);
  const int entries = avformat_index_get_entries_count(stream);
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
    if (entry && (entry->flags & AVINDEX_KEYFRAME) && entry->timestamp != AV_NOPTS_VALUE)
      keyframes.push_back(timing_.SlotOf(entry->timestamp + lead));
  }
  std::sort(keyframes.begin(), keyframes.end());
  keyframes.erase(std::unique(keyframes.begin(), keyframes.end()), keyframes.end());
  return keyframes;
}

int64_t VideoFile::StatedFrameCount() const {
  if (!Holds(Held::Stream) || !decoder_.Stream()) return -1;
  return std::clamp<int64_t>(decoder_.Stream()->nb_frames, 0, kMaxInt32);
}

int64_t VideoFile::StreamStart() { return Holds(Held::Stream) ? 0 : -1; }

int64_t VideoFile::StreamLength(LengthNeeded needed) {
  if (!Holds(Held::Stream)) return -1;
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
  if (!Holds(Held::Stream)) return false;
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
  if (!Holds(Held::Stream) || !FrameSizeAllowed(shownWidth_, shownHeight_)) return false;
  if (request && !RequestFits(*request)) return false;
  if (!EnsureStartMeasured()) return false;
  if (!decoder_.HasCodec() && !decoder_.OpenCodec(DecoderThreadCount())) return false;  // no decoder for the stream
  reader_.reset();
  if (!Reader()) return false;
  cell_ = CellSize{};
  converter_ = std::make_unique<FrameConverter>(shape_);
  state_.held = Held::GetFrame;
  return true;
}

bool VideoFile::SetCellSize(int64_t width, int64_t height) {
  if (!Holds(Held::GetFrame) || plan_ || !FrameSizeAllowed(width, height) || !BgrImageBytes(width, height))
    return false;
  cell_ = CellSize{width, height};
  converter_ = std::make_unique<FrameConverter>(shape_, cell_);
  return true;
}

// The reader on the calling thread. A plan with workers frees this decoder
// while it runs; a fetch outside the plan opens it again.
// Until the count is measured, the reader asks for it only on reaching the
// end of the stream (see WithCount).
ExactFrameReader* VideoFile::Reader() {
  if (reader_ || !(decoder_.HasCodec() || decoder_.OpenCodec(DecoderThreadCount()))) return reader_.get();
  reader_ = std::make_unique<ExactFrameReader>(
      decoder_, timing_, HasRead(Read::Count) ? std::optional<int64_t>(frameCount_) : std::nullopt);
  return reader_.get();
}

// A fetch whose answer needs the frame count gets it measured (which tells
// the reader) and is asked once more.
template <typename Fetch>
const AVFrame* VideoFile::WithCount(Fetch fetch) {
  IndexFetch fetched = fetch();
  if (!fetched.needsCount) return fetched.frame;
  if (!EnsureLengthMeasured()) return nullptr;
  fetched = fetch();
  return fetched.needsCount ? nullptr : fetched.frame;
}

// An index beyond the end the container reports is likely past the real end:
// measuring the count first spares decoding on to the end to find nothing.
bool VideoFile::PastReportedEnd(int64_t index) const {
  return timing_.SlotEnd(index) > EstimateStreamExtent(decoder_).lastPts;
}

bool VideoFile::PlanFrames(const std::vector<int64_t>& indexes, int64_t budgetBytes) {
  // The frames a plan made by the stated count shares with this one are not
  // decoded again.
  std::unique_ptr<PlanDecoding> before = PlanOutcounted() ? std::move(plan_) : nullptr;
  plan_.reset();
  planned_.reset();
  if (!Holds(Held::GetFrame) || !EnsureStartMeasured()) return false;
  const int64_t stated = HasRead(Read::Count) ? 0 : StatedFrameCount();
  if (stated <= 0 && !EnsureLengthMeasured()) return false;
  planCount_ = stated > 0 ? stated : frameCount_;
  const BitmapInfoHeader header =
      cell_.IsSet() ? MakeBgrHeader(cell_.width, cell_.height) : MakeBgrHeader(shownWidth_, shownHeight_);
  std::shared_ptr<const AVCodecParameters> parameters = CopyOfParameters(*decoder_.Stream()->codecpar);
  if (!parameters) return false;
  // The workers read this decoder's demuxer where the container allows (its
  // table of every frame is what an open of a long file costs); this
  // decoder then reads it from a place of its own too.
  std::shared_ptr<SharedDemuxer> shared = decoder_.ShareDemuxer();
  if (shared && reader_) reader_->ForgetPosition();
  const PlanStream stream{decoder_.File(), decoder_.Stream()->index, std::move(parameters), timing_, planCount_,
                          shape_, cell_, int64_t{sizeof header} + header.biSizeImage, decoder_.SharedTimeline(),
                          std::move(shared), kept_.get()};
  try {
    plan_ = std::make_unique<PlanDecoding>(stream, indexes, budgetBytes, MachineCores(), IndexedKeyframes(),
                                           std::move(before));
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
    if (HasRead(Read::Count)) decoder_.CloseCodec();
  }
  return true;
}

void VideoFile::KeepPlanDecoders(bool keep) {
  if (keep) {
    if (!kept_) kept_ = std::make_unique<KeptDecoders>();
    return;
  }
  plan_.reset();
  kept_.reset();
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
  if (!Holds(Held::GetFrame)) return nullptr;
  planned_.reset();
  // A plan made by the stated count hands out nothing before the count is
  // measured: only the measured count says which indexes lie past the end,
  // and measuring drops the plan when the two differ.
  if (plan_ && !HasRead(Read::Count)) EnsureLengthMeasured();
  if (PlanOutcounted()) plan_.reset();  // stops and joins the workers
  if (plan_) {
    PlannedFrames::Taken taken = plan_->Take(index);
    if (taken.planned) {
      planned_ = std::move(taken.dib);
      if (planned_) lastFrameTime_ = taken.frameTime;
      return WithReason(planned_ ? planned_->data() : nullptr);
    }
  }
  if (!HasRead(Read::Count) && PastReportedEnd(index)) EnsureLengthMeasured();
  ExactFrameReader* reader = Reader();
  if (!reader) return nullptr;
  return WithReason(ConvertFetched(WithCount([&] { return deinterlaced_.Fetch(*reader, index); })));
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
  if (!Holds(Held::GetFrame)) return nullptr;
  planned_.reset();
  ExactFrameReader* reader = Reader();
  if (!reader) return nullptr;
  const uint8_t* dib = ConvertFetched(WithCount([&] { return deinterlaced_.FetchShownAt(*reader, position); }));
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

bool VideoFile::ReadNearestFrame(const StreamTime& position, int64_t& index) {
  if (!Holds(Held::Stream) || !EnsureStartMeasured() || !timing_.frames || position.timeBaseDen <= 0) return false;
  index = timing_.frames->Nearest(position.ticks, AVRational{position.timeBaseNum, position.timeBaseDen},
                                  timing_.timeBase);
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

const char* VideoFile::ColourWarning() const { return ColourWarningOf(decoder_.Stream()); }

bool VideoFile::ReadStreamTimes(StreamTimes& times) {
  if (!Holds(Held::Stream) || !EnsureLengthMeasured()) return false;
  times = StreamTimes{};
  times.rate = timing_.frameRate.num;
  times.scale = timing_.frameRate.den;
  times.timesKnown = StatesFrameRate(decoder_.Stream()->avg_frame_rate, decoder_.Stream()->r_frame_rate) ? 1 : 0;
  times.duration = timing_.SinceStart(std::max(endPts_, timing_.firstPts));
  times.firstFrame = timing_.SinceFileStart(timing_.firstPts);
  return true;
}

void VideoFile::CloseGetFrame() {
  lastFrameTime_.reset();
  lastFrameIndex_.reset();
  plan_.reset();  // stops and joins the workers
  kept_.reset();
  planned_.reset();
  reader_.reset();
  deinterlaced_.Forget();
  converter_.reset();
  state_.held = std::min(state_.held, Held::Stream);
}

}  // namespace stillreel

#include "video/core/video_file.h"

#include <algorithm>
#include <limits>

#include "video/core/display_rotation.h"
#include "video/core/packed_dib.h"
#include "video/core/stream_extent.h"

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
  turn_ = ClockwiseTurn(stream);
  TurnedSize(turn_, stream.codecpar->width, stream.codecpar->height, shownWidth_, shownHeight_);
  return true;
}

bool VideoFile::SelectVideoStream() {
  streamSelected_ = EnsureVideoStream();
  return streamSelected_;
}

// The frame timing and count. With a decoder they come from decoding the top
// and the end of the file; without one, from the container's header.
bool VideoFile::EnsureMeasured() {
  if (measured_) return true;
  if (!EnsureVideoStream()) return false;
  timing_ = decoder_.BaseTiming();
  std::optional<StreamExtent> extent;
  if (decoder_.HasCodec() || decoder_.OpenCodec(DecoderThreadCount())) extent = MeasureStreamExtent(decoder_);
  if (extent) {
    timing_.firstPts = extent->firstPts;
    frameCount_ = timing_.CountThrough(extent->lastPts);
  } else {
    StreamExtent estimate = EstimateStreamExtent(decoder_);
    timing_.firstPts = estimate.firstPts;
    frameCount_ = timing_.SlotOf(estimate.lastPts);
  }
  measured_ = true;
  return true;
}

int64_t VideoFile::StreamStart() { return streamSelected_ ? 0 : -1; }

int64_t VideoFile::StreamLength() { return streamSelected_ && EnsureMeasured() ? frameCount_ : -1; }

bool VideoFile::ReadFileInfo(AviFileInfo& info) {
  if (!EnsureStreamParameters()) return false;
  info = AviFileInfo{};
  if (!EnsureVideoStream()) return true;  // no video: an empty file info, as for an audio-only AVI
  EnsureMeasured();
  info.dwWidth = ToInt32(shownWidth_);
  info.dwHeight = ToInt32(shownHeight_);
  info.dwRate = timing_.frameRate.num;
  info.dwScale = timing_.frameRate.den;
  info.dwLength = ToInt32(frameCount_);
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
  if (!EnsureMeasured()) return false;
  if (!decoder_.HasCodec() && !decoder_.OpenCodec(DecoderThreadCount())) return false;  // no decoder for the stream
  reader_ = std::make_unique<ExactFrameReader>(decoder_, timing_, frameCount_);
  converter_ = std::make_unique<FrameConverter>(turn_);
  getFrameOpen_ = true;
  return true;
}

// The reader on the calling thread. A plan with workers frees this decoder
// while it runs; a fetch outside the plan opens it again.
ExactFrameReader* VideoFile::Reader() {
  if (!reader_ && (decoder_.HasCodec() || decoder_.OpenCodec(DecoderThreadCount())))
    reader_ = std::make_unique<ExactFrameReader>(decoder_, timing_, frameCount_);
  return reader_.get();
}

bool VideoFile::PlanFrames(const std::vector<int64_t>& indexes, int64_t budgetBytes) {
  plan_.reset();
  planned_.reset();
  if (!getFrameOpen_) return false;
  const BitmapInfoHeader header = MakeBgrHeader(shownWidth_, shownHeight_);
  const PlanStream stream{decoder_.Path(), timing_, frameCount_, turn_,
                          int64_t{sizeof header} + header.biSizeImage};
  try {
    plan_ = std::make_unique<PlanDecoding>(stream, indexes, budgetBytes, MachineCores());
  } catch (const std::exception&) {
    return false;  // the frames are then fetched one by one, as without a plan
  }
  if (plan_->WorkerCount() == 0) {
    plan_.reset();
  } else {
    reader_.reset();  // the workers have their own decoders; this one's memory is not needed
    decoder_.CloseCodec();
  }
  return true;
}

const uint8_t* VideoFile::GetFrame(int64_t index) {
  if (!getFrameOpen_) return nullptr;
  planned_.reset();
  if (plan_) {
    PlannedFrames::Taken taken = plan_->Take(index);
    if (taken.planned) {
      planned_ = std::move(taken.dib);
      return planned_ ? planned_->data() : nullptr;
    }
  }
  ExactFrameReader* reader = Reader();
  const AVFrame* picture = reader ? reader->Fetch(index) : nullptr;
  return picture ? converter_->Convert(*picture) : nullptr;
}

void VideoFile::CloseGetFrame() {
  plan_.reset();  // stops and joins the workers
  planned_.reset();
  reader_.reset();
  converter_.reset();
  getFrameOpen_ = false;
}

}  // namespace stillreel

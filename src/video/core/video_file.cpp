#include "video/core/video_file.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "video/core/display_rotation.h"
#include "video/core/packed_dib.h"
#include "video/core/stream_extent.h"

namespace stillreel {
namespace {

constexpr int kMaxDecoderThreads = 8;
constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();

int32_t ToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMaxInt32)); }

}  // namespace

int DecoderThreadCount() {
  unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(cores), 1, kMaxDecoderThreads);
}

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
  if (!EnsureMeasured() || !decoder_.HasCodec()) return false;
  reader_ = std::make_unique<ExactFrameReader>(decoder_, timing_, frameCount_);
  converter_ = std::make_unique<FrameConverter>(turn_);
  return true;
}

const uint8_t* VideoFile::GetFrame(int64_t index) {
  if (!reader_) return nullptr;
  const AVFrame* picture = reader_->Fetch(index);
  return picture ? converter_->Convert(*picture) : nullptr;
}

void VideoFile::CloseGetFrame() {
  reader_.reset();
  converter_.reset();
}

}  // namespace stillreel

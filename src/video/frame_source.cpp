#include "video/frame_source.h"

#include "common/cancellation.h"
#include "video/core/ffmpeg_error.h"
#include "video/core/packed_dib.h"
#include "video/frame_server_module.h"

namespace stillreel {
namespace {

// The video layer stops its long work when the job is asked to stop.
int JobStopRequested() { return CancelRequested() ? 1 : 0; }

// Enough for any message of the video layer; a longer one is cut.
constexpr size_t kVideoErrorCapacity = 1024;

}  // namespace

// The video table in use (the program's own, or the frame-server module's for
// a script), the handle it gave, and which steps hold something to release.
struct FrameSource::Impl {
  ModuleHandle module;
  const StillreelVideoTable* table = nullptr;
  StillreelVideo* video = nullptr;
  bool haveStream = false;
  bool haveGetFrame = false;
  std::string openError;  // the failed open's message, kept as there is no handle to ask
  std::string shownPath;  // the video as the user named it
};

FrameSource::FrameSource() : impl_(std::make_unique<Impl>()) {}

FrameSource::~FrameSource() { Release(); }

Status FrameSource::OpenFile(const std::string& path, const std::string& shownPath) {
  Release();
  impl_->shownPath = shownPath.empty() ? path : shownPath;
  if (IsFrameServerScriptPath(path)) impl_->table = LoadFrameServerModule(impl_->module);
  else impl_->table = &DirectVideoTable();
  if (!impl_->table) return Failed(MessageId::UnableToOpenFile);
  if (impl_->table->set_stop_check) impl_->table->set_stop_check(&JobStopRequested);
  char error[kVideoErrorCapacity] = {};
  impl_->video = impl_->table->open_reporting(path.c_str(), error, sizeof error);
  if (impl_->video) return {};
  impl_->openError = error;
  return Failed(MessageId::UnableToOpenFile);
}

// The video layer's message of the step that just failed becomes the reason:
// the call that failed is the developer's business, the cause the user's.
JobError FrameSource::Failed(MessageId what) const {
  std::string message = impl_->openError;
  if (impl_->video) message = impl_->table->last_error(impl_->video);
  return JobError{what, impl_->shownPath, FfmpegErrorReason(message), {}};
}

// The video table says a file has no video stream only through the message
// of the failed step, which is then kNoVideoStreamError exactly.
Status FrameSource::GetVideoStream() {
  if (!impl_->video) return Failed(MessageId::Unreported);
  impl_->haveStream = impl_->table->get_video_stream(impl_->video) != 0;
  if (impl_->haveStream) return {};
  const bool noStream = std::string(impl_->table->last_error(impl_->video)) == kNoVideoStreamError;
  if (!noStream) return Failed(MessageId::Unreported);
  return JobError{MessageId::NoVideoStream, impl_->shownPath, "", {}};
}

Result<int64_t> FrameSource::StreamStart() {
  const int64_t start = impl_->haveStream ? impl_->table->stream_start(impl_->video) : -1;
  if (start == -1) return Failed(MessageId::Unreported);
  return start;
}

Result<int64_t> FrameSource::StreamLength(LengthNeeded needed) {
  if (!impl_->haveStream) return Failed(MessageId::Unreported);
  const int64_t length = needed == LengthNeeded::No ? impl_->table->stream_length_unmeasured(impl_->video)
                                                    : impl_->table->stream_length(impl_->video);
  if (length == -1) return Failed(MessageId::Unreported);
  return length;
}

int64_t FrameSource::StatedStreamLength() {
  if (!impl_->haveStream) return -1;
  return impl_->table->stream_length_stated ? impl_->table->stream_length_stated(impl_->video) : 0;
}

Status FrameSource::ReadFileInfo(AviFileInfo& info, LengthNeeded needed) {
  if (!impl_->video) return Failed(MessageId::Unreported);
  const int read = needed == LengthNeeded::No ? impl_->table->file_info_without_length(impl_->video, &info)
                                              : impl_->table->file_info(impl_->video, &info);
  if (read == 0) return Failed(MessageId::Unreported);
  return {};
}

Status FrameSource::ReadStreamInfo(AviStreamInfo& info) {
  if (impl_->haveStream && impl_->table->stream_info(impl_->video, &info) != 0) return {};
  return Failed(MessageId::Unreported);
}

BitmapInfoHeader FrameSource::MakeFrameRequest(const FrameRect& frame) {
  int64_t width = int64_t{frame.right} - frame.left;
  int64_t height = int64_t{frame.bottom} - frame.top;
  return MakeBgrHeader(width, height);
}

Status FrameSource::OpenGetFrame(const BitmapInfoHeader& request) {
  impl_->haveGetFrame = impl_->haveStream && impl_->table->get_frame_open(impl_->video, &request) != 0;
  if (impl_->haveGetFrame) return {};
  return Failed(MessageId::Unreported);
}

Status FrameSource::OpenGetFrameBestDisplayFormat() {
  impl_->haveGetFrame = impl_->haveStream && impl_->table->get_frame_open(impl_->video, nullptr) != 0;
  if (impl_->haveGetFrame) return {};
  return Failed(MessageId::NoDecoder);
}

bool FrameSource::SetCellSize(int32_t width, int32_t height) {
  return impl_->haveGetFrame && impl_->table->set_cell_size &&
         impl_->table->set_cell_size(impl_->video, width, height) != 0;
}

Result<const uint8_t*> FrameSource::FetchFrame(int64_t index) {
  const uint8_t* frame = impl_->haveGetFrame ? impl_->table->get_frame(impl_->video, index) : nullptr;
  if (frame) return frame;
  return Failed(MessageId::FrameFailure);
}

bool FrameSource::PlanFrames(const std::vector<int64_t>& indexes) {
  if (!impl_->haveGetFrame) return false;
  return impl_->table->plan_frames(impl_->video, indexes.data(), static_cast<int64_t>(indexes.size())) != 0;
}

Result<const uint8_t*> FrameSource::FetchFrameShownAt(const StreamTime& position) {
  const uint8_t* frame = impl_->haveGetFrame ? impl_->table->get_frame_shown_at(impl_->video, &position) : nullptr;
  if (frame) return frame;
  return Failed(MessageId::FrameFailure);
}

bool FrameSource::ReadFrameTime(StreamTime& time) {
  return impl_->haveGetFrame && impl_->table->frame_time(impl_->video, &time) != 0;
}

bool FrameSource::ReadFrameIndex(int64_t& index) {
  return impl_->haveGetFrame && impl_->table->frame_index(impl_->video, &index) != 0;
}

std::string FrameSource::ContainerName() const {
  return impl_->video ? impl_->table->container_name(impl_->video) : "";
}

std::string FrameSource::CodecName() const { return impl_->video ? impl_->table->codec_name(impl_->video) : ""; }

Status FrameSource::ReadStreamTimes(StreamTimes& times) {
  if (impl_->haveStream && impl_->table->stream_times(impl_->video, &times) != 0) return {};
  return Failed(MessageId::Unreported);
}

Status FrameSource::ReadFrameRate(int32_t& rate, int32_t& scale) {
  if (impl_->video && impl_->table->frame_rate(impl_->video, &rate, &scale) != 0) return {};
  return Failed(MessageId::Unreported);
}

// Closing the get-frame object stops and joins the plan's workers, so no
// thread outlives it.
void FrameSource::Release() {
  if (impl_->haveGetFrame) impl_->table->get_frame_close(impl_->video);
  if (impl_->haveStream) impl_->table->stream_release(impl_->video);
  if (impl_->video) impl_->table->file_release(impl_->video);
  impl_->haveGetFrame = impl_->haveStream = false;
  impl_->video = nullptr;
  impl_->table = nullptr;
  impl_->openError.clear();
  impl_->module.reset();  // last, as the library's exit comes last
}

}  // namespace stillreel

#include "video/frame_source.h"

#include <fcntl.h>

#include <type_traits>

#include "common/cancellation.h"
#include "common/standalone.h"
#include "common/unique_fd.h"
#include "video/core/ffmpeg_error.h"
#include "video/core/frame_size_limit.h"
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
  std::string path;       // as opened
  UniqueFd file;          // the open the table was handed (invalid when it opened the path itself)

  // The table's entry, checked before every call (TableEntry): a missing one
  // fails the step, giving `missing`.
  template <typename Result, typename... Params, typename... Args>
  Result Call(Result (*StillreelVideoTable::*member)(Params...), std::type_identity_t<Result> missing,
              Args... args) const {
    Result (*entry)(Params...) = table ? TableEntry(*table, member) : nullptr;
    return entry ? entry(args...) : missing;
  }
  template <typename... Params, typename... Args>
  void CallIfThere(void (*StillreelVideoTable::*member)(Params...), Args... args) const {
    if (auto entry = table ? TableEntry(*table, member) : nullptr) entry(args...);
  }
};

FrameSource::FrameSource() : impl_(std::make_unique<Impl>()) {}

FrameSource::~FrameSource() { Release(); }

Status FrameSource::OpenFile(const std::string& path, const std::string& shownPath) {
  // The one open of the file for the job, handed across the table; a path
  // that is no regular file, or cannot be opened, is left to the table, which
  // says why in its own words.
  return OpenOn(path, shownPath,
                UniqueFd(FileExists(path) ? open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) : -1));
}

Status FrameSource::OpenSameFile(const FrameSource& other) {
  const UniqueFd& theirs = other.impl_->file;
  return OpenOn(other.impl_->path, other.impl_->shownPath,
                UniqueFd(theirs.valid() ? fcntl(theirs.get(), F_DUPFD_CLOEXEC, 0) : -1));
}

bool FrameSource::OpenSibling(const FrameSource& first) {
  Release();
  if (!first.impl_->video || first.impl_->table != &DirectVideoTable()) return false;
  impl_->table = first.impl_->table;
  impl_->video = impl_->Call(&StillreelVideoTable::open_sibling, nullptr, first.impl_->video);
  if (!impl_->video) {
    impl_->table = nullptr;
    return false;
  }
  impl_->path = first.impl_->path;
  impl_->shownPath = first.impl_->shownPath;
  return true;
}

Status FrameSource::OpenOn(const std::string& path, const std::string& shownPath, UniqueFd file) {
  Release();
  impl_->path = path;
  impl_->shownPath = shownPath.empty() ? path : shownPath;
  if (IsFrameServerScriptPath(path)) impl_->table = LoadFrameServerModule(impl_->module, &impl_->openError);
  else impl_->table = &DirectVideoTable();
  if (!impl_->table) return Failed(MessageId::UnableToOpenFile);
  impl_->CallIfThere(&StillreelVideoTable::set_stop_check, &JobStopRequested);
  char error[kVideoErrorCapacity] = {};
  if (file.valid())
    impl_->video = impl_->Call(&StillreelVideoTable::open_file, nullptr, path.c_str(), file.get(), error,
                               uint64_t{sizeof error});
  else
    impl_->video =
        impl_->Call(&StillreelVideoTable::open_reporting, nullptr, path.c_str(), error, uint64_t{sizeof error});
  impl_->file = std::move(file);  // kept for OpenSameFile
  if (impl_->video) return {};
  impl_->openError = error;
  return Failed(MessageId::UnableToOpenFile);
}

// The video layer's message of the step that just failed becomes the reason:
// the call that failed is the developer's business, the cause the user's.
// Frames too large to decode are told as such, whichever step met them (a
// length measured, a frame fetched).
JobError FrameSource::Failed(MessageId what) const {
  std::string message = impl_->openError;
  if (impl_->video) message = impl_->Call(&StillreelVideoTable::last_error, "", impl_->video);
  if (IsOversizedFrameProblem(message)) what = MessageId::FramesTooLarge;
  return JobError{what, impl_->shownPath, FfmpegErrorReason(message), {}};
}

// The video table says a file has no video stream only through the message
// of the failed step, which is then kNoVideoStreamError exactly.
Status FrameSource::GetVideoStream() {
  if (!impl_->video) return Failed(MessageId::Unreported);
  impl_->haveStream = impl_->Call(&StillreelVideoTable::get_video_stream, 0, impl_->video) != 0;
  if (impl_->haveStream) return {};
  const bool noStream =
      std::string(impl_->Call(&StillreelVideoTable::last_error, "", impl_->video)) == kNoVideoStreamError;
  if (!noStream) return Failed(MessageId::Unreported);
  return JobError{MessageId::NoVideoStream, impl_->shownPath, "", {}};
}

Result<int64_t> FrameSource::StreamStart() {
  const int64_t start = impl_->haveStream ? impl_->Call(&StillreelVideoTable::stream_start, -1, impl_->video) : -1;
  if (start == -1) return Failed(MessageId::Unreported);
  return start;
}

Result<int64_t> FrameSource::StreamLength(LengthNeeded needed) {
  if (!impl_->haveStream) return Failed(MessageId::Unreported);
  const int64_t length = needed == LengthNeeded::No
                             ? impl_->Call(&StillreelVideoTable::stream_length_unmeasured, -1, impl_->video)
                             : impl_->Call(&StillreelVideoTable::stream_length, -1, impl_->video);
  if (length == -1) return Failed(MessageId::Unreported);
  return length;
}

int64_t FrameSource::StatedStreamLength() {
  if (!impl_->haveStream) return -1;
  return impl_->Call(&StillreelVideoTable::stream_length_stated, 0, impl_->video);
}

Status FrameSource::ReadFileInfo(AviFileInfo& info, LengthNeeded needed) {
  if (!impl_->video) return Failed(MessageId::Unreported);
  const int read = needed == LengthNeeded::No
                       ? impl_->Call(&StillreelVideoTable::file_info_without_length, 0, impl_->video, &info)
                       : impl_->Call(&StillreelVideoTable::file_info, 0, impl_->video, &info);
  if (read == 0) return Failed(MessageId::Unreported);
  return {};
}

Status FrameSource::ReadStreamInfo(AviStreamInfo& info) {
  if (impl_->haveStream && impl_->Call(&StillreelVideoTable::stream_info, 0, impl_->video, &info) != 0) return {};
  return Failed(MessageId::Unreported);
}

BitmapInfoHeader FrameSource::MakeFrameRequest(const FrameRect& frame) {
  int64_t width = int64_t{frame.right} - frame.left;
  int64_t height = int64_t{frame.bottom} - frame.top;
  return MakeBgrHeader(width, height);
}

Status FrameSource::OpenGetFrame(const BitmapInfoHeader& request) {
  impl_->haveGetFrame =
      impl_->haveStream && impl_->Call(&StillreelVideoTable::get_frame_open, 0, impl_->video, &request) != 0;
  if (impl_->haveGetFrame) return {};
  return Failed(MessageId::Unreported);
}

Status FrameSource::OpenGetFrameBestDisplayFormat() {
  const BitmapInfoHeader* bestFormat = nullptr;
  impl_->haveGetFrame =
      impl_->haveStream && impl_->Call(&StillreelVideoTable::get_frame_open, 0, impl_->video, bestFormat) != 0;
  if (impl_->haveGetFrame) return {};
  return Failed(MessageId::NoDecoder);
}

bool FrameSource::SetCellSize(int32_t width, int32_t height) {
  return impl_->haveGetFrame && impl_->Call(&StillreelVideoTable::set_cell_size, 0, impl_->video, width, height) != 0;
}

Result<const uint8_t*> FrameSource::FetchFrame(int64_t index) {
  const uint8_t* frame =
      impl_->haveGetFrame ? impl_->Call(&StillreelVideoTable::get_frame, nullptr, impl_->video, index) : nullptr;
  if (frame) return frame;
  return Failed(MessageId::FrameFailure);
}

bool FrameSource::PlanFrames(const std::vector<int64_t>& indexes) {
  if (!impl_->haveGetFrame) return false;
  return impl_->Call(&StillreelVideoTable::plan_frames, 0, impl_->video, indexes.data(),
                     static_cast<int64_t>(indexes.size())) != 0;
}

void FrameSource::KeepPlanDecoders(bool keep) {
  if (impl_->haveGetFrame) impl_->CallIfThere(&StillreelVideoTable::keep_plan_decoders, impl_->video, keep ? 1 : 0);
}

Result<const uint8_t*> FrameSource::FetchFrameShownAt(const StreamTime& position) {
  const uint8_t* frame =
      impl_->haveGetFrame ? impl_->Call(&StillreelVideoTable::get_frame_shown_at, nullptr, impl_->video, &position)
                          : nullptr;
  if (frame) return frame;
  return Failed(MessageId::FrameFailure);
}

bool FrameSource::ReadFrameTime(StreamTime& time) {
  return impl_->haveGetFrame && impl_->Call(&StillreelVideoTable::frame_time, 0, impl_->video, &time) != 0;
}

bool FrameSource::ReadFrameIndex(int64_t& index) {
  return impl_->haveGetFrame && impl_->Call(&StillreelVideoTable::frame_index, 0, impl_->video, &index) != 0;
}

std::optional<int64_t> FrameSource::NearestFrameIndex(const StreamTime& position) {
  int64_t index = 0;
  if (!impl_->haveStream || impl_->Call(&StillreelVideoTable::nearest_frame, 0, impl_->video, &position, &index) == 0)
    return std::nullopt;
  return index;
}

std::string FrameSource::ContainerName() const {
  return impl_->video ? impl_->Call(&StillreelVideoTable::container_name, "", impl_->video) : "";
}

std::string FrameSource::CodecName() const {
  return impl_->video ? impl_->Call(&StillreelVideoTable::codec_name, "", impl_->video) : "";
}

std::string FrameSource::ColourWarning() const {
  return impl_->video ? impl_->Call(&StillreelVideoTable::colour_warning, "", impl_->video) : "";
}

Status FrameSource::ReadStreamTimes(StreamTimes& times) {
  if (impl_->haveStream && impl_->Call(&StillreelVideoTable::stream_times, 0, impl_->video, &times) != 0) return {};
  return Failed(MessageId::Unreported);
}

Status FrameSource::ReadFrameRate(int32_t& rate, int32_t& scale) {
  if (impl_->video && impl_->Call(&StillreelVideoTable::frame_rate, 0, impl_->video, &rate, &scale) != 0) return {};
  return Failed(MessageId::Unreported);
}

// Closing the get-frame object stops and joins the plan's workers, so no
// thread outlives it.
void FrameSource::Release() {
  if (impl_->haveGetFrame) impl_->CallIfThere(&StillreelVideoTable::get_frame_close, impl_->video);
  if (impl_->haveStream) impl_->CallIfThere(&StillreelVideoTable::stream_release, impl_->video);
  if (impl_->video) impl_->CallIfThere(&StillreelVideoTable::file_release, impl_->video);
  impl_->haveGetFrame = impl_->haveStream = false;
  impl_->video = nullptr;
  impl_->table = nullptr;
  impl_->openError.clear();
  impl_->file = UniqueFd();
  impl_->module.reset();  // last, as the library's exit comes last
}

}  // namespace stillreel

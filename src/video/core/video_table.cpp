/*
 * Implements the function table through which callers drive a VideoFile behind an opaque handle.
 * The open functions build a handle on the heap and pass its ownership to the caller, who gives it
 * back through FileRelease. The steps between turn the C arguments into calls on the handle's
 * VideoFile and its results into 1 or 0, a count or a pointer, answering a null handle before its
 * file is touched. VideoTableWithOpen joins these shared steps to a caller's own open functions,
 * and DirectVideoTable does so with the ones defined here.
 */
#include "video/core/video_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "video/core/stop_check.h"
#include "video/core/video_file.h"

// Completes the type the header only declares, so users of the table see no layout. The budget is
// set before the file is opened; PlanFrames later passes it on as the limit for waiting frames.
struct StillreelVideo {
  stillreel::VideoFile file;
  int64_t memoryBudget = 0;
};

namespace stillreel {
namespace {

// Nothing may leave the C interface as an exception; running out of memory
// shows as the failure of the step.
template <typename Result, typename Step>
Result Guarded(Result onFailure, Step step) {
  // The stack unwinds before onFailure is returned, so a handle still held by a unique_ptr inside
  // step is freed. Result is deduced from onFailure, which is why callers passing nullptr or -1
  // name the type themselves.
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return onFailure;
  }
}

StillreelVideo* OpenDirectReporting(const char* path, char* error, uint64_t capacity) {
  // Clearing the buffer first means a null path, or a failure that gave no message, leaves "" and
  // not the caller's old bytes.
  CopyVideoError("", error, capacity);
  if (!path) return nullptr;
  std::string message;
  StillreelVideo* video = OpenVideoHandle(path, kDefaultMemoryBudgetMegabytes * kBytesPerMegabyte, &message);
  if (!video) CopyVideoError(message, error, capacity);
  return video;
}
// With a null buffer of capacity 0, CopyVideoError writes nothing, so only the null result tells
// of the failure.
StillreelVideo* OpenDirect(const char* path) { return OpenDirectReporting(path, nullptr, 0); }
StillreelVideo* OpenDirectFile(const char* path, int descriptor, char* error, uint64_t capacity) {
  CopyVideoError("", error, capacity);
  if (!path) return nullptr;
  std::string message;
  StillreelVideo* video =
      OpenVideoHandleOn(path, descriptor, kDefaultMemoryBudgetMegabytes * kBytesPerMegabyte, &message);
  if (!video) CopyVideoError(message, error, capacity);
  return video;
}

int GetVideoStream(StillreelVideo* video) {
  return Guarded(0, [&] { return video && video->file.SelectVideoStream() ? 1 : 0; });
}
int64_t StreamStart(StillreelVideo* video) { return video ? video->file.StreamStart() : -1; }
int64_t StreamLength(StillreelVideo* video) {
  // The explicit int64_t matters: a bare -1 would make Result an int and narrow the frame count.
  return Guarded<int64_t>(-1, [&] { return video ? video->file.StreamLength() : -1; });
}
int FileInfo(StillreelVideo* video, AviFileInfo* info) {
  return Guarded(0, [&] { return video && info && video->file.ReadFileInfo(*info) ? 1 : 0; });
}
int64_t StreamLengthUnmeasured(StillreelVideo* video) {
  return video ? video->file.StreamLength(LengthNeeded::No) : -1;
}
int FileInfoWithoutLength(StillreelVideo* video, AviFileInfo* info) {
  return Guarded(0, [&] { return video && info && video->file.ReadFileInfo(*info, LengthNeeded::No) ? 1 : 0; });
}
int StreamInfo(StillreelVideo* video, AviStreamInfo* info) {
  return video && info && video->file.ReadStreamInfo(*info) ? 1 : 0;
}
int GetFrameOpen(StillreelVideo* video, const BitmapInfoHeader* request) {
  return Guarded(0, [&] { return video && video->file.OpenGetFrame(request) ? 1 : 0; });
}
const uint8_t* GetFrame(StillreelVideo* video, int64_t index) {
  return Guarded<const uint8_t*>(nullptr, [&] { return video ? video->file.GetFrame(index) : nullptr; });
}
void GetFrameClose(StillreelVideo* video) {
  if (video) video->file.CloseGetFrame();
}
void StreamRelease(StillreelVideo* video) {
  if (video) video->file.ReleaseStream();
}
// The unique_ptr takes the handle over and deletes it on return; null is accepted. VideoFile's
// members then go in reverse order of declaration, so plan_ is destroyed before the kept_ decoders
// its workers fill.
void FileRelease(StillreelVideo* video) { std::unique_ptr<StillreelVideo> owned(video); }
int64_t MemoryBudget(StillreelVideo* video) { return video ? video->memoryBudget : 0; }
int FrameRate(StillreelVideo* video, int32_t* rate, int32_t* scale) {
  return Guarded(0, [&] { return video && rate && scale && video->file.ReadFrameRate(*rate, *scale) ? 1 : 0; });
}
const uint8_t* GetFrameShownAt(StillreelVideo* video, const StreamTime* position) {
  return Guarded<const uint8_t*>(nullptr,
                                 [&] { return video && position ? video->file.GetFrameShownAt(*position) : nullptr; });
}
int FrameTime(StillreelVideo* video, StreamTime* time) {
  return video && time && video->file.ReadFrameTime(*time) ? 1 : 0;
}
int StreamTimesOf(StillreelVideo* video, StreamTimes* times) {
  return Guarded(0, [&] { return video && times && video->file.ReadStreamTimes(*times) ? 1 : 0; });
}
const char* LastError(StillreelVideo* video) { return video ? video->file.LastError().c_str() : ""; }
int FrameIndex(StillreelVideo* video, int64_t* index) {
  return video && index && video->file.ReadFrameIndex(*index) ? 1 : 0;
}
int NearestFrame(StillreelVideo* video, const StreamTime* position, int64_t* index) {
  return Guarded(0, [&] {
    return video && position && index && video->file.ReadNearestFrame(*position, *index) ? 1 : 0;
  });
}
const char* ContainerName(StillreelVideo* video) { return video ? video->file.ContainerName() : ""; }
const char* CodecName(StillreelVideo* video) { return video ? video->file.CodecName() : ""; }
const char* ColourWarning(StillreelVideo* video) { return video ? video->file.ColourWarning() : ""; }
StillreelVideo* OpenSibling(StillreelVideo* first) {
  return Guarded<StillreelVideo*>(nullptr, [&]() -> StillreelVideo* {
    if (!first) return nullptr;
    auto video = std::make_unique<StillreelVideo>();
    // A sibling plans its frames under the same budget as first, each handle counting its own.
    video->memoryBudget = first->memoryBudget;
    // release() runs only on success; when sharing is refused, the unique_ptr deletes the new
    // handle and first stays the caller's.
    return video->file.OpenSibling(first->file) ? video.release() : nullptr;
  });
}
int SetCellSize(StillreelVideo* video, int32_t width, int32_t height) {
  return Guarded(0, [&] { return video && video->file.SetCellSize(width, height) ? 1 : 0; });
}
int64_t StreamLengthStated(StillreelVideo* video) { return video ? video->file.StatedFrameCount() : -1; }
int PlanFrames(StillreelVideo* video, const int64_t* indexes, int64_t count) {
  // A negative count must be turned away here, since the vector below would get an end before its
  // beginning. Null indexes pass only with count 0, which makes an empty plan.
  if (!video || count < 0 || (count > 0 && !indexes)) return 0;
  return Guarded(0, [&] {
    // The copy is made inside Guarded so that a failed allocation gives 0. With count 3 and
    // indexes 0, 10, 20 the plan holds those three in that order, and the caller's array is not
    // read after the call.
    std::vector<int64_t> plan(indexes, indexes + count);
    return video->file.PlanFrames(plan, video->memoryBudget) ? 1 : 0;
  });
}

void KeepPlanDecoders(StillreelVideo* video, int keep) {
  // Guarded needs a result to return, so the step gives a 0 that is dropped; running out of memory
  // is not reported to the caller.
  Guarded(0, [&] {
    if (video) video->file.KeepPlanDecoders(keep != 0);
    return 0;
  });
}

}  // namespace

StillreelVideo* OpenVideoHandle(const std::string& mediaPath, int64_t memoryBudgetBytes, std::string* error) {
  return OpenVideoHandleOn(mediaPath, -1, memoryBudgetBytes, error);
}

// A descriptor below 0: the file is opened by its path.
StillreelVideo* OpenVideoHandleOn(const std::string& mediaPath, int descriptor, int64_t memoryBudgetBytes,
                                  std::string* error) {
  return Guarded<StillreelVideo*>(nullptr, [&]() -> StillreelVideo* {
    auto video = std::make_unique<StillreelVideo>();
    video->memoryBudget = memoryBudgetBytes;
    const bool opened = descriptor >= 0 ? video->file.Open(mediaPath, descriptor) : video->file.Open(mediaPath);
    if (!opened) {
      // The message is copied out here because the string belongs to the handle, which is deleted
      // on the return below.
      if (error) *error = video->file.LastError();
      return nullptr;
    }
    return video.release();
  });
}

void CopyVideoError(const std::string& message, char* buffer, uint64_t capacity) {
  // Turning away capacity 0 also keeps capacity - 1 below from wrapping round to a huge length.
  if (!buffer || capacity == 0) return;
  // One byte is kept for the NUL: a 10-byte message in a buffer of 8 gives 7 bytes and the NUL at
  // index 7; in a buffer of 64, all 10 and the NUL at index 10.
  const size_t length = std::min<uint64_t>(message.size(), capacity - 1);
  std::memcpy(buffer, message.data(), length);
  buffer[length] = '\0';
}

StillreelVideoTable VideoTableWithOpen(const VideoTableOpens& opens) {
  // Designated initializers must follow the order of the struct's declaration. An entry left out
  // here would be null, which TableEntry hands back as a missing step.
  return StillreelVideoTable{
      .abiVersion = kVideoTableAbiVersion,
      .tableSize = sizeof(StillreelVideoTable),
      .open = opens.open,
      .open_reporting = opens.openReporting,
      .open_file = opens.openFile,
      .get_video_stream = &GetVideoStream,
      .stream_start = &StreamStart,
      .stream_length = &StreamLength,
      .stream_length_unmeasured = &StreamLengthUnmeasured,
      .stream_length_stated = &StreamLengthStated,
      .file_info = &FileInfo,
      .file_info_without_length = &FileInfoWithoutLength,
      .frame_rate = &FrameRate,
      .stream_info = &StreamInfo,
      .stream_times = &StreamTimesOf,
      .container_name = &ContainerName,
      .codec_name = &CodecName,
      .get_frame_open = &GetFrameOpen,
      .set_cell_size = &SetCellSize,
      .plan_frames = &PlanFrames,
      .get_frame = &GetFrame,
      .get_frame_shown_at = &GetFrameShownAt,
      .frame_time = &FrameTime,
      .frame_index = &FrameIndex,
      .get_frame_close = &GetFrameClose,
      .stream_release = &StreamRelease,
      .file_release = &FileRelease,
      .memory_budget = &MemoryBudget,
      .set_stop_check = &SetStopCheck,
      .last_error = &LastError,
      .colour_warning = &ColourWarning,
      .nearest_frame = &NearestFrame,
      .open_sibling = &OpenSibling,
      .keep_plan_decoders = &KeepPlanDecoders,
  };
}

const StillreelVideoTable& DirectVideoTable() {
  // Built once, on the first call, even when threads race to it; the reference stays good for the
  // rest of the program.
  static const StillreelVideoTable table =
      VideoTableWithOpen({&OpenDirect, &OpenDirectReporting, &OpenDirectFile});
  return table;
}

}  // namespace stillreel

// A stand-in frame-server module for the end-to-end tests: it serves a grey
// 320x240 video of 100 frames at 25 frames per second, whatever the script
// names, and reads how to misbehave from the file the script names (one
// "key value" pair a line):
//
//   fail_at N      the Nth frame fetched cannot be had
//   delay_ms N     every fetch takes N milliseconds
//   hang_at N      the Nth frame fetched never comes: the fetch waits for good
//   marker PATH    an empty file made at PATH once two frames have been fetched
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "video/core/video_table.h"

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int32_t kFrames = 100;
constexpr int32_t kRate = 25;
constexpr int kMarkerFetch = 2;

}  // namespace

struct StillreelVideo {
  int failAt = 0;
  int delayMs = 0;
  int hangAt = 0;
  std::string marker;
  int fetched = 0;
  int64_t lastIndex = 0;
  int32_t cellWidth = kWidth, cellHeight = kHeight;  // the size frames are served at
  std::vector<uint8_t> dib;
};

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The path between DirectshowSource(" and the next ").
std::string NamedMedia(const std::string& script) {
  const std::string opening = "DirectshowSource(\"";
  const size_t from = script.find(opening);
  if (from == std::string::npos) return {};
  const size_t begin = from + opening.size();
  const size_t end = script.find("\")", begin);
  return end == std::string::npos ? std::string{} : script.substr(begin, end - begin);
}

StillreelVideo* Open(const char* path) {
  auto video = std::make_unique<StillreelVideo>();
  std::istringstream settings(FileText(NamedMedia(FileText(path))));
  std::string key;
  while (settings >> key) {
    if (key == "fail_at") settings >> video->failAt;
    else if (key == "delay_ms") settings >> video->delayMs;
    else if (key == "hang_at") settings >> video->hangAt;
    else if (key == "marker") settings >> video->marker;
  }
  return video.release();  // the program hands it back to Release
}

int Yes(StillreelVideo*) { return 1; }
int64_t Start(StillreelVideo*) { return 0; }
int64_t Length(StillreelVideo*) { return kFrames; }
int64_t Unmeasured(StillreelVideo*) { return 0; }

int Info(StillreelVideo*, stillreel::AviFileInfo* info) {
  *info = stillreel::AviFileInfo{kWidth, kHeight, 1, kRate, kFrames};
  return 1;
}
int InfoWithoutLength(StillreelVideo* video, stillreel::AviFileInfo* info) {
  Info(video, info);
  info->dwLength = 0;
  return 1;
}
int StreamInfo(StillreelVideo*, stillreel::AviStreamInfo* info) {
  info->rcFrame = stillreel::FrameRect{0, 0, kWidth, kHeight};
  return 1;
}
int GetFrameOpen(StillreelVideo*, const stillreel::BitmapInfoHeader*) { return 1; }

const uint8_t* GetFrame(StillreelVideo* video, int64_t index) {
  ++video->fetched;
  video->lastIndex = index;
  std::this_thread::sleep_for(std::chrono::milliseconds(video->delayMs));
  if (video->fetched == kMarkerFetch && !video->marker.empty()) std::ofstream(video->marker).flush();
  if (video->fetched == video->failAt) return nullptr;
  while (video->fetched == video->hangAt) std::this_thread::sleep_for(std::chrono::hours(1));
  // The grey picture fitted into the cell on black, rows bottom-up.
  const int32_t stride = (video->cellWidth * 3 + 3) / 4 * 4;
  stillreel::BitmapInfoHeader header;
  header.biWidth = video->cellWidth;
  header.biHeight = video->cellHeight;
  header.biSizeImage = static_cast<uint32_t>(stride * video->cellHeight);
  video->dib.assign(sizeof header + static_cast<size_t>(header.biSizeImage), 0);
  std::memcpy(video->dib.data(), &header, sizeof header);
  const stillreel::LetterboxRect into = stillreel::FitLetterbox(kWidth, kHeight, video->cellWidth, video->cellHeight);
  uint8_t* bits = video->dib.data() + sizeof header;
  for (int32_t y = into.y; y < into.y + into.h; ++y)
    std::memset(bits + (video->cellHeight - 1 - y) * stride + into.x * 3, 0x80, static_cast<size_t>(into.w) * 3);
  return video->dib.data();
}

void Nothing(StillreelVideo*) {}
void Release(StillreelVideo* video) { std::unique_ptr<StillreelVideo> owned(video); }
int64_t Budget(StillreelVideo*) { return 32 * stillreel::kBytesPerMegabyte; }
int FrameRate(StillreelVideo*, int32_t* rate, int32_t* scale) {
  *rate = kRate;
  *scale = 1;
  return 1;
}
int NoPlan(StillreelVideo*, const int64_t*, int64_t) { return 0; }

const uint8_t* GetFrameShownAt(StillreelVideo* video, const stillreel::StreamTime* position) {
  if (position->timeBaseDen == 0) return nullptr;
  return GetFrame(video, position->ticks * kRate * position->timeBaseNum / position->timeBaseDen);
}
int FrameTime(StillreelVideo* video, stillreel::StreamTime* time) {
  *time = stillreel::StreamTime{video->lastIndex, 1, kRate};
  return 1;
}
StillreelVideo* OpenReporting(const char* path, char* error, uint64_t capacity) {
  if (error && capacity > 0) error[0] = '\0';
  return Open(path);
}
// The script is read by its name: the stand-in trusts the test that wrote it.
StillreelVideo* OpenFile(const char* path, int, char* error, uint64_t capacity) {
  return OpenReporting(path, error, capacity);
}
const char* NoError(StillreelVideo*) { return ""; }
int FrameIndex(StillreelVideo* video, int64_t* index) {
  *index = video->lastIndex;
  return 1;
}
const char* ContainerName(StillreelVideo*) { return "stand-in"; }
const char* CodecName(StillreelVideo*) { return "rawvideo"; }
int SetCellSize(StillreelVideo* video, int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > 4096 || height > 4096) return 0;
  video->cellWidth = width;
  video->cellHeight = height;
  return 1;
}
int StreamTimes(StillreelVideo*, stillreel::StreamTimes* times) {
  *times = stillreel::StreamTimes{kRate, 1, 1, stillreel::StreamTime{kFrames, 1, kRate}};
  return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const StillreelVideoTable* StillreelFrameServerTable(void) {
  static const StillreelVideoTable table{
      .abiVersion = stillreel::kVideoTableAbiVersion,
      .tableSize = sizeof(StillreelVideoTable),
      .open = &Open,
      .open_reporting = &OpenReporting,
      .open_file = &OpenFile,
      .get_video_stream = &Yes,
      .stream_start = &Start,
      .stream_length = &Length,
      .stream_length_unmeasured = &Unmeasured,
      .stream_length_stated = &Length,
      .file_info = &Info,
      .file_info_without_length = &InfoWithoutLength,
      .frame_rate = &FrameRate,
      .stream_info = &StreamInfo,
      .stream_times = &StreamTimes,
      .container_name = &ContainerName,
      .codec_name = &CodecName,
      .get_frame_open = &GetFrameOpen,
      .set_cell_size = &SetCellSize,
      .plan_frames = &NoPlan,
      .get_frame = &GetFrame,
      .get_frame_shown_at = &GetFrameShownAt,
      .frame_time = &FrameTime,
      .frame_index = &FrameIndex,
      .get_frame_close = &Nothing,
      .stream_release = &Nothing,
      .file_release = &Release,
      .memory_budget = &Budget,
      .set_stop_check = nullptr,
      .last_error = &NoError,
      .colour_warning = &NoError,
      .nearest_frame = nullptr,
      .open_sibling = nullptr,
      .keep_plan_decoders = nullptr,
  };
  return &table;
}

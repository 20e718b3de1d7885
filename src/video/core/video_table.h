#pragma once
// The small C interface shared by the program and the frame-server module: a
// table of functions shaped like the FrameSource steps over an opaque handle.
// The program uses the direct table for media files; the module's entry point
// StillreelFrameServerTable() gives the same table whose open reads a script.
// Every function is safe to call with a handle whose earlier steps failed.
#include <cstdint>
#include <string>

#include "common/standalone.h"  // kBytesPerMegabyte
#include "video/core/avi_types.h"

extern "C" {

struct StillreelVideo;

struct StillreelVideoTable {
  uint32_t abiVersion;
  StillreelVideo* (*open)(const char* path);  // null on failure
  int (*get_video_stream)(StillreelVideo* video);
  int64_t (*stream_start)(StillreelVideo* video);   // -1 on failure
  int64_t (*stream_length)(StillreelVideo* video);  // -1 on failure
  int (*file_info)(StillreelVideo* video, stillreel::AviFileInfo* info);
  int (*stream_info)(StillreelVideo* video, stillreel::AviStreamInfo* info);
  // request null: the best display format.
  int (*get_frame_open)(StillreelVideo* video, const stillreel::BitmapInfoHeader* request);
  const uint8_t* (*get_frame)(StillreelVideo* video, int64_t index);
  void (*get_frame_close)(StillreelVideo* video);
  void (*stream_release)(StillreelVideo* video);
  void (*file_release)(StillreelVideo* video);
  // Bytes the video layer may spend on frames kept decoded.
  int64_t (*memory_budget)(StillreelVideo* video);
  // Version 2. The rate and scale of the file info, without its length.
  int (*frame_rate)(StillreelVideo* video, int32_t* rate, int32_t* scale);
  // After get_frame_open: the indexes the coming get_frame calls ask for, in
  // order, so their frames are decoded ahead within the memory budget.
  int (*plan_frames)(StillreelVideo* video, const int64_t* indexes, int64_t count);
  // Version 3. The steps above without measuring the length, which costs a
  // decode of the file's end: stream_length's -1 or else 0, and the file info
  // with dwLength 0; each fails exactly when its measuring form does.
  int64_t (*stream_length_unmeasured)(StillreelVideo* video);
  int (*file_info_without_length)(StillreelVideo* video, stillreel::AviFileInfo* info);
  // Version 4. After get_frame_open: the frame on screen at t0 + position
  // seconds (t0 the first frame's start; a frame starting within a
  // microsecond after the instant counts as at it); null before the start, at
  // or after the end of the last frame, or when the frame cannot be had.
  const uint8_t* (*get_frame_shown_at)(StillreelVideo* video, const stillreel::StreamTime* position);
  // The presentation time after t0 of the frame the last get_frame or
  // get_frame_shown_at handed out; 0 when it handed out none.
  int (*frame_time)(StillreelVideo* video, stillreel::StreamTime* time);
  // The exact rate, whether the stream states one, and the duration; measures
  // the length as stream_length does.
  int (*stream_times)(StillreelVideo* video, stillreel::StreamTimes* times);
  // The program's stop check (video/core/stop_check.h) for this table's
  // reads; null for none. Safe to call at any time.
  void (*set_stop_check)(int (*check)(void));
  // open, and on failure the message naming the failed call in
  // error (NUL-terminated, cut to capacity; "" when no call gave one).
  StillreelVideo* (*open_reporting)(const char* path, char* error, uint64_t capacity);
  // The message of the handle's last failed step, "" when none; valid until
  // the next call with the handle.
  const char* (*last_error)(StillreelVideo* video);
  // The index of the frame the last get_frame or get_frame_shown_at handed
  // out: the index get_frame gives that frame for (for a frame found by time,
  // the first index it is on screen at); 0 when it handed out none, or when
  // the frame is on screen at no index (a later one starts within its slot).
  int (*frame_index)(StillreelVideo* video, int64_t* index);
  // The demuxer's name ("mov,mp4,m4a,3gp,3g2,mj2") and the video stream's
  // codec name ("h264"); "" when there is none. Valid while the handle is.
  const char* (*container_name)(StillreelVideo* video);
  const char* (*codec_name)(StillreelVideo* video);
  // After get_frame_open and before plan_frames: every frame handed out from
  // then on is a cell of width x height, the picture fitted with its shown
  // aspect on black (letterboxed as a fitted load places it) in one scale;
  // 0, changing nothing, when the size cannot be served.
  int (*set_cell_size)(StillreelVideo* video, int32_t width, int32_t height);
  // The frame count the container states, without measuring it: 0 when it
  // states none, -1 on failure. plan_frames before the count is measured goes
  // by it, and measuring the count later keeps that plan only if the two
  // agree: a caller that took its indexes from the stated count measures the
  // count (stream_length) and plans again when it differs.
  int64_t (*stream_length_stated)(StillreelVideo* video);
  // Version 5. A line to tell the user when the stream's colours cannot be
  // shown right ("" when they can); valid while the handle is.
  const char* (*colour_warning)(StillreelVideo* video);
};

typedef const StillreelVideoTable* (*StillreelFrameServerEntry)(void);
}

namespace stillreel {

inline constexpr uint32_t kVideoTableAbiVersion = 5;
inline constexpr const char* kFrameServerEntryName = "StillreelFrameServerTable";
// Media files opened directly keep about as much as the program's own script asks for.
inline constexpr int64_t kDefaultMemoryBudgetMegabytes = 32;

// Opens media as a handle of the tables; null on failure, with the message
// naming the failed call in *error when given.
StillreelVideo* OpenVideoHandle(const std::string& mediaPath, int64_t memoryBudgetBytes,
                                std::string* error = nullptr);

// Copies the message into the caller's buffer of capacity bytes, cut to fit
// and NUL-terminated; nothing when there is no buffer.
void CopyVideoError(const std::string& message, char* buffer, uint64_t capacity);

using VideoOpen = StillreelVideo* (*)(const char* path);
using VideoOpenReporting = StillreelVideo* (*)(const char* path, char* error, uint64_t capacity);

// The table with these open functions and the shared steps.
StillreelVideoTable VideoTableWithOpen(VideoOpen open, VideoOpenReporting openReporting);

// The program's own table for media files.
const StillreelVideoTable& DirectVideoTable();

}  // namespace stillreel

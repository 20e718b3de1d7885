#pragma once
// The small C interface shared by the program and the frame-server module: a
// table of functions shaped like the FrameSource steps over an opaque handle.
// The program uses the direct table for media files; the module's entry point
// StillreelFrameServerTable() gives the same table whose open reads a script.
// This file is the one description of the steps: FrameSource and VideoFile
// follow it.
//
// The table's layout is fixed by its version: a change of layout is a new
// kVideoTableAbiVersion (never one used before), and within a version entries
// are only appended. The module fills in tableSize, the bytes of the table it
// built; the program refuses a table of another version or one shorter than
// its own, and checks before each call that the entry lies within the table
// and is filled in (a missing entry fails the step).
//
// Every function is safe to call with a handle whose earlier steps failed.
// Steps report failure by 0 (int), -1 (int64_t) or null; the message of the
// failed call is then last_error's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/standalone.h"  // kBytesPerMegabyte
#include "video/core/avi_types.h"

extern "C" {

struct StillreelVideo;

struct StillreelVideoTable {
  uint32_t abiVersion;  // kVideoTableAbiVersion
  uint32_t tableSize;   // sizeof the table as the module built it
  // Opens the file read-only; null on failure. The file, then its first video
  // stream (get_video_stream), then a get-frame object (get_frame_open); each
  // step only after the one before succeeded, and each released in the
  // reverse order (get_frame_close, stream_release, file_release).
  StillreelVideo* (*open)(const char* path);
  // open, and on failure the message naming the failed call in error
  // (NUL-terminated, cut to capacity; "" when no call gave one).
  StillreelVideo* (*open_reporting)(const char* path, char* error, uint64_t capacity);
  // open_reporting on the file the caller opened read-only as path: the
  // table reads the file through its own duplicate of descriptor (the caller
  // keeps its own) and never opens path again; path names the file in
  // FFmpeg's probing and messages (and gives a script its folder).
  StillreelVideo* (*open_file)(const char* path, int descriptor, char* error, uint64_t capacity);
  // The first video stream (cover pictures do not count); 0 when there is
  // none, with last_error kNoVideoStreamError.
  int (*get_video_stream)(StillreelVideo* video);
  int64_t (*stream_start)(StillreelVideo* video);  // 0, or -1 without a stream
  // The exact frame count, which costs a decode of the file's end; -1 on failure.
  int64_t (*stream_length)(StillreelVideo* video);
  // stream_length without measuring: its -1 on failure, else 0; the frames
  // fetched later are the same, and a fetch past the end still gives null.
  int64_t (*stream_length_unmeasured)(StillreelVideo* video);
  // The frame count the container states, without measuring it: 0 when it
  // states none, -1 on failure. plan_frames before the count is measured goes
  // by it, and measuring the count later keeps that plan only if the two
  // agree: a caller that took its indexes from the stated count measures the
  // count (stream_length) and plans again when it differs.
  int64_t (*stream_length_stated)(StillreelVideo* video);
  // The file info: the displayed width and height, dwRate / dwScale, dwLength
  // the exact count (measured). A file without video gives an empty info.
  int (*file_info)(StillreelVideo* video, stillreel::AviFileInfo* info);
  // file_info with dwLength 0 and nothing measured; fails exactly when it does.
  int (*file_info_without_length)(StillreelVideo* video, stillreel::AviFileInfo* info);
  // The rate and scale of the file info alone, without measuring; 0 and 0
  // without a video stream, failing exactly when file_info does.
  int (*frame_rate)(StillreelVideo* video, int32_t* rate, int32_t* scale);
  // The stream's frame rectangle: the displayed size.
  int (*stream_info)(StillreelVideo* video, stillreel::AviStreamInfo* info);
  // The exact rate, whether the stream states one, the duration from the
  // first frame's start to the last frame's end, and the first frame's start
  // after the file's start; measures the length as stream_length does.
  int (*stream_times)(StillreelVideo* video, stillreel::StreamTimes* times);
  // The demuxer's name ("mov,mp4,m4a,3gp,3g2,mj2") and the video stream's
  // codec name ("h264"); "" when there is none. Valid while the handle is.
  const char* (*container_name)(StillreelVideo* video);
  const char* (*codec_name)(StillreelVideo* video);
  // Opens the get-frame object for a 24-bit bottom-up request of the frame
  // rectangle; request null asks for the best display format (the same
  // frames). 0 when the request does not fit or no decoder exists.
  int (*get_frame_open)(StillreelVideo* video, const stillreel::BitmapInfoHeader* request);
  // After get_frame_open and before plan_frames: every frame handed out from
  // then on is a cell of width x height, the picture fitted with its shown
  // aspect on black (letterboxed as a fitted load places it) in one scale
  // from the decoded picture; 0, changing nothing, when the size cannot be
  // served (the frames then keep the stream's frame size).
  int (*set_cell_size)(StillreelVideo* video, int32_t width, int32_t height);
  // After get_frame_open and before the first fetch: every index the coming
  // get_frame calls ask for, in their order. Their frames are then decoded
  // ahead on worker threads within the memory budget and handed out in that
  // order, the same frames as without a plan; get_frame still runs on the
  // calling thread and waits only for a frame not yet decoded. A plan of one
  // frame starts no workers. 0 without a get-frame object (fetches then work
  // as without a plan).
  int (*plan_frames)(StillreelVideo* video, const int64_t* indexes, int64_t count);
  // A packed DIB of frame index (from 0), owned by the handle until the next
  // fetch or get_frame_close; null when the frame cannot be had.
  const uint8_t* (*get_frame)(StillreelVideo* video, int64_t index);
  // The frame on screen at position after the file's start (the earliest
  // start of its streams, as players count): the last frame starting at or
  // before that instant (a frame starting within a microsecond after it
  // counts as at it; the first frame for an instant before it); null before
  // the file's start, at or after the end of the last frame, or when the
  // frame cannot be had. Needs no frame count.
  const uint8_t* (*get_frame_shown_at)(StillreelVideo* video, const stillreel::StreamTime* position);
  // The presentation time after the file's start of the frame the last get_frame or
  // get_frame_shown_at handed out; 0 when it handed out none.
  int (*frame_time)(StillreelVideo* video, stillreel::StreamTime* time);
  // The index of the frame the last get_frame or get_frame_shown_at handed
  // out: the index get_frame gives that frame for (for a frame found by time,
  // the first index it is on screen at); 0 when it handed out none, or when
  // the frame is on screen at no index (a later one starts within its slot).
  int (*frame_index)(StillreelVideo* video, int64_t* index);
  // Closing the get-frame object stops and joins the plan's workers.
  void (*get_frame_close)(StillreelVideo* video);
  void (*stream_release)(StillreelVideo* video);
  void (*file_release)(StillreelVideo* video);
  // Bytes the video layer may spend on frames kept decoded.
  int64_t (*memory_budget)(StillreelVideo* video);
  // The program's stop check (video/core/stop_check.h) for this table's
  // reads; null for none. Safe to call at any time.
  void (*set_stop_check)(int (*check)(void));
  // The message naming the handle's last failed call ("avformat_open_input:
  // No such file or directory (-2)"), "" when none; valid until the next
  // call with the handle.
  const char* (*last_error)(StillreelVideo* video);
  // A line to tell the user when the stream's colours cannot be shown right
  // ("" when they can); valid while the handle is.
  const char* (*colour_warning)(StillreelVideo* video);
  // On a stream whose frames are not evenly spaced: the index of the frame
  // whose presentation time is nearest t0 + position (the earlier of two as
  // near), in presentation order; 0 when the frames are evenly spaced (an
  // index then follows the rate: frame_index and get_frame as above), or
  // without a stream.
  int (*nearest_frame)(StillreelVideo* video, const stillreel::StreamTime* position, int64_t* index);

  // Another handle on first's video, as open_file gives it, read through the
  // one demuxer first's siblings share (video/core/shared_demuxer.h), so that
  // workers fetching frames side by side cost one reading of the container's
  // index between them; null where the container allows no sharing (the
  // caller then opens the file itself). first must not be in use on another
  // thread during the call; each handle is then used by one thread at a time.
  StillreelVideo* (*open_sibling)(StillreelVideo* first);

  // After get_frame_open: keep 1 leaves each plan's decoders where its frames
  // left them, for the next plan_frames to decode on from (frames just after
  // a planned one then cost no seek); keep 0 ends the plan under way and lets
  // them go, as get_frame_close does. The frames are the same either way.
  void (*keep_plan_decoders)(StillreelVideo* video, int keep);
};

typedef const StillreelVideoTable* (*StillreelFrameServerEntry)(void);
}

namespace stillreel {

inline constexpr uint32_t kVideoTableAbiVersion = 7;
inline constexpr const char* kFrameServerEntryName = "StillreelFrameServerTable";
// Media files opened directly keep about as much as the program's own script asks for.
inline constexpr int64_t kDefaultMemoryBudgetMegabytes = 32;

// Opens media as a handle of the tables; null on failure, with the message
// naming the failed call in *error when given.
StillreelVideo* OpenVideoHandle(const std::string& mediaPath, int64_t memoryBudgetBytes,
                                std::string* error = nullptr);
// The same on a descriptor the caller opened as mediaPath (duplicated).
StillreelVideo* OpenVideoHandleOn(const std::string& mediaPath, int descriptor, int64_t memoryBudgetBytes,
                                  std::string* error = nullptr);

// Copies the message into the caller's buffer of capacity bytes, cut to fit
// and NUL-terminated; nothing when there is no buffer.
void CopyVideoError(const std::string& message, char* buffer, uint64_t capacity);

// The three opens of a table: by path, by path with the failure's message,
// and on a descriptor the caller opened.
struct VideoTableOpens {
  StillreelVideo* (*open)(const char* path);
  StillreelVideo* (*openReporting)(const char* path, char* error, uint64_t capacity);
  StillreelVideo* (*openFile)(const char* path, int descriptor, char* error, uint64_t capacity);
};

// The table with these open functions and the shared steps.
StillreelVideoTable VideoTableWithOpen(const VideoTableOpens& opens);

// The entry of the table when the table's size covers it and it is filled
// in; null otherwise. Every call the program makes goes through this check.
template <typename Entry>
Entry TableEntry(const StillreelVideoTable& table, Entry StillreelVideoTable::*member) {
  const auto* base = reinterpret_cast<const unsigned char*>(&table);
  const auto* slot = reinterpret_cast<const unsigned char*>(&(table.*member));
  if (static_cast<size_t>(slot - base) + sizeof(Entry) > table.tableSize) return nullptr;
  return table.*member;
}

// The program's own table for media files.
const StillreelVideoTable& DirectVideoTable();

}  // namespace stillreel

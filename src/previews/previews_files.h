#pragma once
// The index files of a video's previews: the WebVTT cues pointing into the
// sheets, the tiled image playlist (HLS image media playlist), the BIF of
// single frames, and the record written last. All are pure texts or bytes;
// the job decides where they go.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "previews/previews_layout.h"

namespace stillreel {

inline constexpr const char* kPreviewsVttName = "thumbnails.vtt";
inline constexpr const char* kPreviewsPlaylistName = "tiles.m3u8";
inline constexpr const char* kPreviewsBifName = "thumbnails.bif";
inline constexpr const char* kPreviewsRecordName = "previews.json";
inline constexpr const char* kPreviewsRecordFormatName = "stillreel-previews-record";
inline constexpr int kPreviewsRecordFormatVersion = 1;

// "01:02:03.004"; hours take more digits when they need them.
std::string CueTimeText(int64_t milliseconds);

// A relative path as a URL path: bytes other than A-Z a-z 0-9 - . _ ~ / as
// %XX, so "320 - 10x10/0.jpg" becomes "320%20-%2010x10/0.jpg".
std::string UrlPathOf(const std::string& path);

// WEBVTT with one cue per tile: "sheet#xywh=x,y,w,h".
std::string PreviewsVtt(const PreviewsShape& shape, const std::vector<PreviewCue>& cues);

// The image media playlist: one segment per sheet, each lasting its tiles'
// cues, with EXT-X-TILES giving the tile size, the layout and one tile's
// duration.
std::string PreviewsPlaylist(const PreviewsShape& shape, const std::vector<PreviewCue>& cues);

// A BIF: the 64-byte header (magic, version 0, image count, the interval as
// the timestamp multiplier in milliseconds, 44 zero bytes), then for each
// image its timestamp (in intervals) and offset, a closing pair of 0xffffffff
// and the end of the last image, all little-endian 32-bit; then the images.
// Nothing when the file would pass 4 GiB or the interval does not fit.
std::optional<std::string> PreviewsBif(int64_t intervalMs, const std::vector<std::string>& jpegs);

struct PreviewTileRecord {
  std::optional<int64_t> frameIndex;  // nothing: the frame is on screen at no index
  int64_t timeMicroseconds = 0;       // the frame's presentation time after t0
};

struct PreviewsRecord {
  std::string videoPath;
  std::string videoAbsolutePath;  // record/video_identity.h's AbsoluteVideoPath; empty: left out
  int64_t videoBytes = 0;
  std::string videoModified;  // record/video_identity.h's ModifiedTimeText; empty: left out
  std::string container, codec;
  int32_t width = 0, height = 0;  // displayed
  int64_t durationMicroseconds = 0;
  PreviewsShape shape;
  bool vtt = false, playlist = false, bif = false;
  int64_t sheets = 0;
  std::vector<PreviewCue> cues;
  std::vector<PreviewTileRecord> tiles;  // one per cue
};

// The record's text (data/stillreel-previews.schema.json): UTF-8 JSON, ending
// in a line feed.
std::string PreviewsRecordJson(const PreviewsRecord& record);

}  // namespace stillreel

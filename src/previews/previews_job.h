#pragma once
// Seek-bar previews of one video, into a folder of its own: the sheets of
// tiles in Jellyfin's trickplay layout ("320 - 10x10/0.jpg", ...), the WebVTT
// cues pointing into them ("thumbnails.vtt"), the tiled image playlist
// ("tiles.m3u8"), with bif a BIF of single frames ("thumbnails.bif"), and
// last the record "previews.json". Every file is replaced whole; the record
// of an earlier run goes first, so a record present means a finished run.
#include <string>

#include "previews/previews_layout.h"

namespace stillreel {

inline constexpr const char* kPreviewsFolderSuffix = ".trickplay";

struct PreviewsRequest {
  std::string videoPath;
  std::string folder;   // the video's own previews folder, made when missing
  PreviewsShape shape;  // the tile height is set from the video
  bool vtt = true;
  bool playlist = true;
  bool bif = false;
  int quality = 85;
  int workers = 0;  // 0: as many as keep the cores busy
};

struct PreviewsOutcome {
  bool made = false;
  bool stopped = false;  // a stop was asked for
  std::string error;     // why not, for one line
};

PreviewsOutcome MakePreviews(const PreviewsRequest& request);

// The previews folder of a video in folder: its file name cut before the
// last "." (as the picture's name is), with ".trickplay", which is where
// Jellyfin looks beside the video.
std::string PreviewsFolderIn(const std::string& folder, const std::string& videoPath);

// A finished run's folder for the video as it is now: its record is there and
// names the video's size and modification time (records written before the
// time was kept name none, and count as not finished).
bool PreviewsFinished(const std::string& previewsFolder, const std::string& videoPath);

}  // namespace stillreel

#pragma once
// The tiles of a video's previews, made in parallel: each worker holds a
// FrameSource of its own (whose decoder runs several threads) and takes runs
// of consecutive tiles in order, fetching for each the frame on screen at its cue's start (the exact reader
// decodes on from one tile to the next where that is shorter than a seek).
// The tiles go straight into their sheet, which the worker that fills its
// last place encodes and writes; so at most the sheets the runs in flight
// touch are held, about two. Single-frame JPEGs (for a BIF) are kept as
// they are made.
#include <cstdint>
#include <string>
#include <vector>

#include "previews/previews_files.h"
#include "previews/previews_layout.h"
#include "video/frame_source.h"

namespace stillreel {

struct PreviewFramesRequest {
  std::string videoPath;  // opened directly by each further worker
  std::string folder;     // the sheets go to folder/SheetPath(...)
  PreviewsShape shape;    // with the tile height set
  std::vector<PreviewCue> cues;
  bool sheets = true;     // compose and write the sheets
  bool singles = false;   // keep every tile as a JPEG of its own
  int quality = 85;
  int workers = 0;        // 0: as many as keep the cores busy, each decoder with threads of its own
};

struct PreviewFramesResult {
  bool made = false;
  std::string error;  // why not, for one line
  std::vector<PreviewTileRecord> tiles;  // one per cue
  std::vector<std::string> singleJpegs;  // with singles: one per cue
};

// Opens a FrameSource on path up to its get-frame object, with the file info
// (its displayed size; no frame count); false when it is no readable video.
bool OpenVideoSource(FrameSource& source, const std::string& path, AviFileInfo& info);
// Opens a FrameSource on the file first opened (FrameSource::OpenSameFile)
// ready to hand out frames at width x height; false when the file cannot be
// read as a video or the size cannot be served.
bool OpenPreviewSource(FrameSource& source, const FrameSource& first, int32_t width, int32_t height);
// The same steps on a source opened by FrameSource::OpenSibling.
bool OpenPreviewSibling(FrameSource& sibling, int32_t width, int32_t height);

// first is an open source (OpenPreviewSource at the tile size) that serves
// the first worker on the calling thread; the others open their own.
PreviewFramesResult MakePreviewFrames(const PreviewFramesRequest& request, FrameSource& first);

}  // namespace stillreel

#pragma once
// The shots of a video: one sequential decode of the whole first video
// stream, each picture scaled down small and compared with the one before by
// libavfilter's scene-change detection (scdet). The decode is full size; only
// the comparison works on the small picture, which is all a cut needs.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stillreel {

struct SceneScan {
  // Every frame's presentation time in microseconds after the first frame's
  // start, in decode order of presentation (frame k of a sequential decode),
  // never decreasing.
  std::vector<int64_t> frameTimes;
  int64_t endMicroseconds = 0;  // where the last frame ends
  // The frames that start a new shot, increasing; frame 0 is never one.
  std::vector<int64_t> cutFrames;
};

// Called every so many frames with the share of the video read so far
// (0 to 1); false stops the scan, which then gives nothing.
using ScanProgress = std::function<bool(double share)>;

// The scan of the video at path (a file FFmpeg reads, not a frame-server
// script). Nothing when the file gives no frame, libavfilter or its scdet
// filter cannot be had, or the scan was stopped (progress, or the core's stop
// check); error then says why where a reason is known.
std::optional<SceneScan> ScanScenes(const std::string& path, const ScanProgress& progress, std::string& error);

}  // namespace stillreel

#pragma once
// What one grab job is asked to make: a value the window builds from the
// run's settings, so the job reads nothing program-wide.
#include <cstdint>
#include <string>
#include <vector>

#include "common/picture_format.h"

namespace stillreel {

struct GrabRequest {
  std::string inputPath;   // the video the user named: the sheet's header names it
  std::string openPath;    // what the video reader opens: inputPath or its frame-server script
  std::string outputPath;  // where the picture goes (data of format whatever the name)
  bool outputDerived = false;  // outputPath was made from the video's name, not named by the user
  std::string grid = "1x1";  // "CxR"; "1x1" is a single still
  std::string cellSize;      // "WxH" of each frame picture; empty: the video's own size
  int32_t position = 0;      // whole seconds into the video of the single still
  uint8_t quality = 85;      // JPEG quality
  std::string format = kDefaultPictureFormat;  // the saver's format text: ".jpg", ".png", ".webp"
  bool record = false;       // also write the record <outputPath>.json once the picture is saved
  bool skipBlank = false;    // a grid's blank cell takes the nearest frame near its slot that is not blank
  bool pickShots = false;    // a grid's cells go one to a shot (sheet/shot_pick.h), not evenly spaced
  // When not empty, one time per cell, in microseconds after the first
  // frame's start: each cell is then the frame on screen at that time, in
  // place of the evenly spaced frames (or of position, for a single still).
  std::vector<int64_t> cellTimesMicroseconds;
};

}  // namespace stillreel

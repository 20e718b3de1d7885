#pragma once
// The run's settings and paths: one record for the whole run, program-wide.
#include <cstdint>
#include <string>
#include <vector>

#include "common/picture_format.h"

namespace stillreel {

struct JobSettings {
  std::string InputPath;    // the video the user named
  std::string OpenPath;     // what the video reader opens: InputPath or the script
  std::string OutputPath;   // where the picture goes (Format data whatever the name)
  bool OutputDerived = false;  // OutputPath was made from InputPath, not named with /o
  std::string ScriptPath;   // the frame-server script written last
  int32_t Position = 0;     // whole seconds into the video of the single still
  std::string ScreenSize;   // "WxH" of each frame picture; empty: the video's own size
  std::string Thumbnails = "1x1";  // "CxR"; "1x1" is a single still
  uint8_t Quality = 85;     // JPEG quality
  std::string Format = kDefaultPictureFormat;  // the saver's format text (common/picture_format.h)
  int32_t AVSInput = 0;     // 1 sends .avi and .divx through the script too
  int32_t Record = 0;       // 1 writes the record <picture>.json beside the picture
  std::string PictureFolder;  // where window jobs put their pictures; empty: beside the video
  int32_t SkipBlank = 0;    // 1: a sheet's blank cell takes a frame near its slot that is not blank
  int32_t PickShots = 0;    // 1: a sheet's cells go one to a shot ("Pick=shots"); 0: evenly spaced ("even")
  bool ExitAfterJob = false;
  // A batch copy's cell times (microseconds after the first frame's start)
  // from a record; empty: the evenly spaced frames.
  std::vector<int64_t> CellTimes;
};

// The one record of this run. Tests may assign a fresh JobSettings{} to reset it.
JobSettings& CurrentJob();

}  // namespace stillreel

#pragma once
// The opened video: its file, its first video stream and a get-frame object.
// The grab job drives it step by step, each step only after the one before
// succeeded, and Release() (also run by the destructor) closes the get-frame
// object, the stream and the file, in that order, each only if obtained.
// Each step is the video table's entry of the same name, as described in
// video/core/video_table.h (the one description of the steps); the notes here
// say only what FrameSource adds.
//
// Paths ending in ".avs" (any case) are frame-server scripts, read by the
// frame-server module in SystemFolder(); every other path is opened directly.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "video/core/avi_types.h"

namespace stillreel {

class FrameSource {
 public:
  FrameSource();
  ~FrameSource();
  FrameSource(const FrameSource&) = delete;
  FrameSource& operator=(const FrameSource&) = delete;

  // Read-only. A frame-server module whose table the program cannot use
  // fails the open with a message naming the module (LastError()).
  bool OpenFile(const std::string& path);
  bool GetVideoStream();
  int64_t StreamStart();
  // stream_length, or stream_length_unmeasured with LengthNeeded::No.
  int64_t StreamLength(LengthNeeded needed = LengthNeeded::Yes);
  int64_t StatedStreamLength();
  // file_info, or file_info_without_length with LengthNeeded::No.
  bool ReadFileInfo(AviFileInfo& info, LengthNeeded needed = LengthNeeded::Yes);
  bool ReadStreamInfo(AviStreamInfo& info);
  // The 24-bit bottom-up request for the stream's frame rectangle.
  static BitmapInfoHeader MakeFrameRequest(const FrameRect& frame);
  bool OpenGetFrame(const BitmapInfoHeader& request);
  // get_frame_open with no request: the display's best format.
  bool OpenGetFrameBestDisplayFormat();
  bool SetCellSize(int32_t width, int32_t height);
  // Owned by the get-frame object until the next fetch or Release().
  const uint8_t* GetFrame(int64_t index);
  bool PlanFrames(const std::vector<int64_t>& indexes);
  const uint8_t* GetFrameShownAt(const StreamTime& position);
  bool ReadFrameTime(StreamTime& time);
  bool ReadFrameIndex(int64_t& index);
  // "" before the file is open.
  std::string ContainerName() const;
  std::string CodecName() const;
  bool ReadStreamTimes(StreamTimes& times);
  bool ReadFrameRate(int32_t& rate, int32_t& scale);
  // The message naming the video layer's last failed call ("avformat_open_input:
  // No such file or directory (-2)"); "" when none gave one. After a failed
  // open, that open's message.
  std::string LastError() const;
  // True when the file opened but has no video stream to select.
  bool NoVideoStream() const;
  void Release();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Opens the file only to read its file info. Reports failures to the user:
// "Unable to open file:" or "Unable to read AVI file info from:", each with
// shownPath (the video the user chose; path itself when empty) and, where the
// video layer gives one, a line with the reason ("No such file or directory").
bool ProbeVideoFile(const std::string& path, AviFileInfo& info, const std::string& shownPath = "");

// FramesPerSecond on a source the caller goes on to use, so that one open
// serves the probe and the job: opens path into source, reporting the same
// failures with the same messages. False when the file did not open; a rate
// that cannot be read is reported and gives 0, and the source stays open (its
// next steps fail as that read did).
bool OpenProbedSource(FrameSource& source, const std::string& path, const std::string& shownPath,
                      int32_t& framesPerSecond);

// dwRate / dwScale rounded to nearest, ties to even; 0 on any failure. The
// probe's messages name shownPath (path itself when empty).
int32_t FramesPerSecond(const std::string& path, const std::string& shownPath = "");
// The same rounding on a rate and scale: 0 for a scale of 0 or a result outside 32 bits.
int32_t RoundedFramesPerSecond(int32_t rate, int32_t scale);

}  // namespace stillreel

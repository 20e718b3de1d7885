#pragma once
// The opened video: its file, its first video stream and a get-frame object.
// The grab job drives it step by step, each step only after the one before
// succeeded, and Release() (also run by the destructor) closes the get-frame
// object, the stream and the file, in that order, each only if obtained.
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

  bool OpenFile(const std::string& path);   // read-only
  bool GetVideoStream();                    // the first video stream
  int64_t StreamStart();                    // -1 on failure
  // The exact frame count; -1 on failure. With LengthNeeded::No: 0 in place
  // of the count, without measuring it, failing exactly when the count would.
  int64_t StreamLength(LengthNeeded needed = LengthNeeded::Yes);
  // The frame count the container states, without measuring it: 0 when it
  // states none (or the video table cannot say), -1 on failure. Indexes taken
  // from it may be planned at once (PlanFrames), the exact count measured
  // while the plan's workers decode, and the plan made again only when the
  // exact count differs: the plan does not outlive a count it disagrees with.
  int64_t StatedStreamLength();
  // With LengthNeeded::No: dwLength is 0 and nothing else changes; the frames
  // fetched later are the same, and a fetch past the end still gives nullptr.
  bool ReadFileInfo(AviFileInfo& info, LengthNeeded needed = LengthNeeded::Yes);
  bool ReadStreamInfo(AviStreamInfo& info);
  // The 24-bit bottom-up request for the stream's frame rectangle.
  static BitmapInfoHeader MakeFrameRequest(const FrameRect& frame);
  // Opens the get-frame object for the request; false when it cannot.
  bool OpenGetFrame(const BitmapInfoHeader& request);
  // The fallback: the display's best format. False when no decoder exists.
  bool OpenGetFrameBestDisplayFormat();
  // After the get-frame open and before PlanFrames: every frame from now on
  // comes as a cell of width x height, the picture fitted on black (as a
  // fitted load with the aspect kept places it) in one scale from the decoded
  // picture. False when the video table cannot serve that size; the frames
  // then keep the stream's frame size.
  bool SetCellSize(int32_t width, int32_t height);
  // A packed DIB for frame index (from 0), owned by the get-frame object until
  // the next fetch or Release(); nullptr when the frame cannot be had.
  const uint8_t* GetFrame(int64_t index);
  // After the get-frame open and before the first fetch: every index the
  // fetches will ask for, in their order. The frames are then decoded ahead
  // on worker threads and GetFrame hands them out in that order, the same
  // frames as without a plan; GetFrame still runs on the calling thread and
  // waits only for a frame not yet decoded. A plan of one frame starts no
  // workers. False when there is no get-frame object (the fetches then work
  // as without a plan).
  bool PlanFrames(const std::vector<int64_t>& indexes);
  // The frame on screen at t0 + position, t0 being the first frame's start:
  // the last frame starting at or before that instant (exactly; one starting
  // within a microsecond after it counts as at it); nullptr before the start,
  // at or after the end of the last frame, or when it cannot be had.
  const uint8_t* GetFrameShownAt(const StreamTime& position);
  // The presentation time after t0 of the frame the last fetch handed out;
  // false when that fetch gave nothing.
  bool ReadFrameTime(StreamTime& time);
  // The index GetFrame gives the frame the last fetch handed out for (for
  // GetFrameShownAt, the first index it is on screen at); false when that
  // fetch gave nothing or the frame is on screen at no index.
  bool ReadFrameIndex(int64_t& index);
  // The demuxer's name ("matroska,webm") and the video stream's codec name
  // ("h264"); "" before the file is open or when the video layer has none.
  std::string ContainerName() const;
  std::string CodecName() const;
  // A line for the user when the video's colours come out only approximately
  // ("colours are approximate: Dolby Vision profile 5"); "" otherwise.
  std::string ColourWarning() const;
  // The exact rate, whether the stream states one, and the duration from the
  // first frame's start to the last frame's end; measures the length.
  bool ReadStreamTimes(StreamTimes& times);
  // The file info's dwRate and dwScale alone, without the work of measuring
  // the length; fails exactly when ReadFileInfo does.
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

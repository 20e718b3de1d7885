#pragma once
// The opened video: its file, its first video stream and a get-frame object.
// The grab job drives it step by step, each step only after the one before
// succeeded, and Release() (also run by the destructor) closes the get-frame
// object, the stream and the file, in that order, each only if obtained.
// Each step is the video table's entry of the same name, as described in
// video/core/video_table.h (the one description of the steps); the notes here
// say only what FrameSource adds.
//
// A step that fails gives the error value (common/job_error.h): what failed,
// the video as the user named it, and the video layer's reason where it has
// one. Most steps fail as MessageId::Unreported, which the job shows nobody;
// the caller names what the user is told where a step means more.
//
// Paths ending in ".avs" (any case) are frame-server scripts, read by the
// frame-server module in SystemFolder(); every other path is opened directly.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/job_error.h"
#include "common/unique_fd.h"
#include "video/core/avi_types.h"

namespace stillreel {

class FrameSource {
 public:
  FrameSource();
  ~FrameSource();
  FrameSource(const FrameSource&) = delete;
  FrameSource& operator=(const FrameSource&) = delete;

  // Read-only. shownPath names the video in errors (path itself when empty):
  // the file the user chose where path is its frame-server script. Fails as
  // MessageId::UnableToOpenFile; a frame-server module whose table the program
  // cannot use fails so, with a reason naming the module.
  Status OpenFile(const std::string& path, const std::string& shownPath = "");
  // The file other opened, read through its open (a file renamed over the
  // path since is not read), as OpenFile would open it.
  Status OpenSameFile(const FrameSource& other);
  // Another source of first's video for a thread of its own, read through
  // one demuxer with first's other siblings (video_table.h, open_sibling);
  // false where the container allows no sharing, or first reads a
  // frame-server script. first must not be in use on another thread meanwhile.
  bool OpenSibling(const FrameSource& first);
  // The first video stream; fails as MessageId::NoVideoStream when the file
  // has none.
  Status GetVideoStream();
  Result<int64_t> StreamStart();
  // The exact frame count. With LengthNeeded::No: 0 in place of the count,
  // without measuring it, failing exactly when the count would.
  Result<int64_t> StreamLength(LengthNeeded needed = LengthNeeded::Yes);
  // The frame count the container states, without measuring it: 0 when it
  // states none (or the video table cannot say), -1 on failure. Indexes taken
  // from it may be planned at once (PlanFrames), the exact count measured
  // while the plan's workers decode, and the plan made again only when the
  // exact count differs: the plan does not outlive a count it disagrees with.
  int64_t StatedStreamLength();
  // With LengthNeeded::No: dwLength is 0 and nothing else changes; the frames
  // fetched later are the same, and a fetch past the end still gives nullptr.
  Status ReadFileInfo(AviFileInfo& info, LengthNeeded needed = LengthNeeded::Yes);
  Status ReadStreamInfo(AviStreamInfo& info);
  // The 24-bit bottom-up request for the stream's frame rectangle.
  static BitmapInfoHeader MakeFrameRequest(const FrameRect& frame);
  // Opens the get-frame object for the request.
  Status OpenGetFrame(const BitmapInfoHeader& request);
  // The fallback: the display's best format. Fails as MessageId::NoDecoder.
  Status OpenGetFrameBestDisplayFormat();
  // After the get-frame open and before PlanFrames: every frame from now on
  // comes as a cell of width x height, the picture fitted on black (as a
  // fitted load with the aspect kept places it) in one scale from the decoded
  // picture. False when the video table cannot serve that size; the frames
  // then keep the stream's frame size.
  bool SetCellSize(int32_t width, int32_t height);
  // A packed DIB for frame index (from 0), owned by the get-frame object until
  // the next fetch or Release(); fails as MessageId::FrameFailure, with the
  // decoder's reason when it gave one.
  Result<const uint8_t*> FetchFrame(int64_t index);
  // The same frame, nullptr when it cannot be had.
  const uint8_t* GetFrame(int64_t index) { return FetchFrame(index).ValueOr(nullptr); }
  // After the get-frame open and before the first fetch: every index the
  // fetches will ask for, in their order. The frames are then decoded ahead
  // on worker threads and GetFrame hands them out in that order, the same
  // frames as without a plan; GetFrame still runs on the calling thread and
  // waits only for a frame not yet decoded. A plan of one frame starts no
  // workers. False when there is no get-frame object (the fetches then work
  // as without a plan). A later plan replaces the one before, whose frames
  // not yet fetched are dropped.
  bool PlanFrames(const std::vector<int64_t>& indexes);
  // On: each plan's worker decoders stay where their frames left them, so
  // that a later plan's frames just after those are reached by decoding on
  // (a search near frames just fetched). Off: the plan under way ends and the
  // decoders are let go. The frames are the same either way; while on, a
  // plan of one frame starts a worker too, to go on from a kept decoder.
  void KeepPlanDecoders(bool keep);
  // The frame on screen at position after the file's start (the earliest
  // start of its streams, as players count; see video_table.h): the last
  // frame starting at or before that instant (exactly; one starting within a
  // microsecond after it counts as at it; the first frame for an instant
  // before it); nullptr before the file's start,
  // at or after the end of the last frame, or when it cannot be had (each a
  // MessageId::FrameFailure).
  Result<const uint8_t*> FetchFrameShownAt(const StreamTime& position);
  const uint8_t* GetFrameShownAt(const StreamTime& position) { return FetchFrameShownAt(position).ValueOr(nullptr); }
  // The presentation time after the file's start of the frame the last fetch handed out;
  // false when that fetch gave nothing.
  bool ReadFrameTime(StreamTime& time);
  bool ReadFrameIndex(int64_t& index);
  // On a stream whose frames are not evenly spaced, the index of the frame
  // nearest t0 + position; nothing when the frames are evenly spaced.
  std::optional<int64_t> NearestFrameIndex(const StreamTime& position);
  // "" before the file is open.
  std::string ContainerName() const;
  std::string CodecName() const;
  // A line for the user when the video's colours come out only approximately
  // ("colours are approximate: Dolby Vision profile 5"); "" otherwise.
  std::string ColourWarning() const;
  // The exact rate, whether the stream states one, the duration from the
  // first frame's start to the last frame's end, and where the first frame
  // starts after the file's start; measures the length.
  Status ReadStreamTimes(StreamTimes& times);
  // The file info's dwRate and dwScale alone, without the work of measuring
  // the length; fails exactly when ReadFileInfo does.
  Status ReadFrameRate(int32_t& rate, int32_t& scale);
  void Release();

 private:
  Status OpenOn(const std::string& path, const std::string& shownPath, UniqueFd file);
  JobError Failed(MessageId what) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Opens path into source and reads its frame rate, as the grab job's first
// step: one open serves the check that the file reads as a video and the job.
// Fails as MessageId::UnableToOpenFile, or MessageId::UnableToReadFileInfo
// when the file opened but its file info cannot be read.
Status OpenProbedSource(FrameSource& source, const std::string& path, const std::string& shownPath);

}  // namespace stillreel

/*
 * Makes the previews of one video in a single call, and can later tell whether a folder holds a
 * finished set for that video. A run opens the video, settles the tile height and the cue times,
 * has the frames made, then writes the index files and the record. The shape and cues are settled
 * once and shared by the later steps, so these agree on where a tile lies. The first problem ends
 * the run with its reason. An earlier record is removed before new output and the new one is
 * written last, which the finished check relies on.
 */
#include "previews/previews_job.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "common/message_catalogue.h"
#include "common/cancellation.h"
#include "common/picture_limits.h"
#include "picture/output_check.h"
#include "picture/replace_file.h"
#include "previews/preview_frames.h"
#include "previews/previews_files.h"
#include "record/video_identity.h"
#include "sheet/sheet_texts.h"
#include "video/frame_server_module.h"
#include "video/frame_source.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMicrosecondsPerSecond = 1000000;

// Holds the state of a single run. The request is kept by reference and must outlive the object,
// as it does in MakePreviews.
class PreviewsRun {
 public:
  explicit PreviewsRun(const PreviewsRequest& request) : request_(request) {}

  // The refusals above PrepareFolder come before this class touches the folder, so an earlier
  // run's files and record stay as they were.
  PreviewsOutcome Run() {
    if (IsFrameServerScriptPath(request_.videoPath)) return Fail(CatalogueText(MessageId::ThumbnailOfScript));
    AviFileInfo info;
    if (!OpenVideoSource(source_, request_.videoPath, info)) return Fail(CatalogueText(MessageId::ThumbnailNotAVideo));
    shape_ = request_.shape;
    shape_.tileHeight = TileHeightFor(shape_.tileWidth, info.dwWidth, info.dwHeight);
    if (auto problem = RefuseOversized()) return Fail(*problem);
    if (!source_.SetCellSize(shape_.tileWidth, shape_.tileHeight)) return Fail("the tile size cannot be made");
    StreamTimes times;
    if (!source_.ReadStreamTimes(times)) return Fail(CatalogueText(MessageId::LengthNotMeasured));
    // Kept apart from the span below because the record states the duration without the lead-in: a
    // first frame at 2 s and a duration of 60 s give cues over 62 s but a recorded 60 s.
    const int64_t duration = TimeInUnits(times.duration, kMicrosecondsPerSecond).value_or(0);
    // The cues run on the player's clock, from the file's start to the video's end.
    const int64_t span = duration + TimeInUnits(times.firstFrame, kMicrosecondsPerSecond).value_or(0);
    // Tested by division before the cues exist, so a tiny interval on a long video is refused
    // without first filling a huge vector.
    if (span / 1000 / shape_.intervalMs >= kMaxPreviewTiles)
      return Fail("a tile every " + std::to_string(shape_.intervalMs) + " ms would make more than " +
                  std::to_string(kMaxPreviewTiles) + " tiles");
    cues_ = PreviewCues(span, shape_.intervalMs);
    if (auto problem = PrepareFolder()) return Fail(*problem);
    PreviewFramesResult frames = MakePreviewFrames(FramesRequest(), source_);
    if (!frames.made) return Fail(frames.error);
    if (auto problem = WriteIndexFiles(frames)) return Fail(*problem);
    // Comes before the record is written, so a run cut off here leaves no record and counts as
    // unfinished.
    RemoveOlderSheets();
    const std::string record = PreviewsRecordJson(RecordOf(info, duration, frames));
    if (auto problem = Write(kPreviewsRecordName, record)) return Fail(*problem);
    return {true, false, {}};
  }

 private:
  // Only the cues and the playlist point into sheets; with neither asked for, no sheet folder is
  // made.
  bool Sheets() const { return request_.vtt || request_.playlist; }

  // Tiles of 320x180 in a 10 by 10 grid are tested as 3200x1800, or as one 320x180 tile when no
  // sheets are wanted. Widening to 64 bits before multiplying keeps a large grid from overflowing.
  std::optional<std::string> RefuseOversized() const {
    const int64_t width = int64_t{shape_.tileWidth} * (Sheets() ? shape_.columns : 1);
    const int64_t height = int64_t{shape_.tileHeight} * (Sheets() ? shape_.rows : 1);
    if (PictureSizeFits(width, height)) return std::nullopt;
    return std::string(Sheets() ? "the sheets" : "the tiles") + " would be " + std::to_string(width) + "x" +
           std::to_string(height) + " pixels, more than a picture may have";
  }

  // Once a stop has been asked for, the outcome says stopped whichever step gave up, and the
  // reason is dropped.
  PreviewsOutcome Fail(const std::string& reason) const {
    if (CancelRequested()) return {false, true, "stopped"};
    return {false, false, reason};
  }

  // The folder (and the sheets' folder in it) made; an earlier run's record
  // removed before anything else is replaced.
  std::optional<std::string> PrepareFolder() const {
    std::error_code error;
    const fs::path folder(request_.folder);
    // Missing parents are made as well, so naming the sheets' folder also makes the one above it;
    // folders already there are no error.
    fs::create_directories(Sheets() ? folder / SheetFolderName(shape_) : folder, error);
    if (error) return request_.folder + ": " + error.message();
    // An absent record sets no error, so a first run passes. One that cannot be removed ends the
    // run, as it would vouch for files about to change.
    fs::remove(folder / kPreviewsRecordName, error);
    if (error) return request_.folder + ": the earlier record cannot be removed: " + error.message();
    return std::nullopt;
  }

  PreviewFramesRequest FramesRequest() const {
    PreviewFramesRequest frames;
    frames.videoPath = request_.videoPath;
    frames.folder = request_.folder;
    frames.shape = shape_;
    frames.cues = cues_;
    frames.sheets = Sheets();
    frames.singles = request_.bif;
    frames.quality = request_.quality;
    frames.workers = request_.workers;
    return frames;
  }

  // The path is checked before the replacement, so a refused path is left untouched.
  std::optional<std::string> Write(const std::string& name, const std::string& bytes) const {
    const std::string path = (fs::path(request_.folder) / name).native();
    if (auto refusal = RefuseOutputPath(path, request_.videoPath, "")) return MessageText(*refusal);
    if (auto problem = ReplaceFileContents(path, bytes)) return path + ": " + *problem;
    return std::nullopt;
  }

  std::optional<std::string> WriteIndexFiles(const PreviewFramesResult& frames) const {
    if (request_.vtt)
      if (auto problem = Write(kPreviewsVttName, PreviewsVtt(shape_, cues_))) return problem;
    if (request_.playlist)
      if (auto problem = Write(kPreviewsPlaylistName, PreviewsPlaylist(shape_, cues_))) return problem;
    if (!request_.bif) return std::nullopt;
    // The single frames come from memory; FramesRequest asks for them under the same bif flag.
    const std::optional<std::string> bif = PreviewsBif(shape_.intervalMs, frames.singleJpegs);
    if (!bif) return std::string("the frames do not fit in a BIF file");
    return Write(kPreviewsBifName, *bif);
  }

  // Sheets past this run's last, left by an earlier run of a longer video
  // under the same name, would be taken for part of it.
  void RemoveOlderSheets() const {
    if (!Sheets()) return;
    std::error_code error;
    // With 250 tiles at 100 a sheet, this run's sheets are 0 to 2 and removal starts at 3. It ends
    // at the first number that is absent or cannot be removed, and neither fails the run.
    for (int64_t s = SheetCount(shape_, static_cast<int64_t>(cues_.size()));; ++s)
      if (!fs::remove(fs::path(request_.folder) / SheetPath(shape_, s), error)) break;
  }

  PreviewsRecord RecordOf(const AviFileInfo& info, int64_t duration, const PreviewFramesResult& frames) {
    PreviewsRecord record;
    record.videoPath = request_.videoPath;
    record.videoAbsolutePath = AbsoluteVideoPath(request_.videoPath);
    // Without an identity the size stays 0 and the modification time stays empty.
    if (const std::optional<VideoIdentity> identity = IdentityOfVideoFile(request_.videoPath)) {
      record.videoBytes = identity->bytes;
      record.videoModified = identity->modified;
    }
    record.container = source_.ContainerName();
    record.codec = source_.CodecName();
    record.width = info.dwWidth;
    record.height = info.dwHeight;
    record.durationMicroseconds = duration;
    record.shape = shape_;
    record.vtt = request_.vtt;
    record.playlist = request_.playlist;
    record.bif = request_.bif;
    record.sheets = Sheets() ? SheetCount(shape_, static_cast<int64_t>(cues_.size())) : 0;
    record.cues = cues_;
    record.tiles = frames.tiles;
    return record;
  }

  const PreviewsRequest& request_;
  FrameSource source_;
  PreviewsShape shape_;
  std::vector<PreviewCue> cues_;
};

}  // namespace

PreviewsOutcome MakePreviews(const PreviewsRequest& request) { return PreviewsRun(request).Run(); }

// "film.part1.mkv" gives "film.part1.trickplay". A name whose only dot comes first, such as
// ".clip", is kept whole.
std::string PreviewsFolderIn(const std::string& folder, const std::string& videoPath) {
  const std::string name = fs::path(videoPath).filename().native();
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return (fs::path(folder) / (base + kPreviewsFolderSuffix)).native();
}

bool PreviewsFinished(const std::string& previewsFolder, const std::string& videoPath) {
  const fs::path recordPath = fs::path(previewsFolder) / kPreviewsRecordName;
  std::error_code error;
  if (!fs::is_regular_file(recordPath, error)) return false;
  std::ifstream file(recordPath, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::optional<VideoIdentity> recorded = RecordedVideoIdentity(text);
  const std::optional<VideoIdentity> now = IdentityOfVideoFile(videoPath);
  // An identity missing on either side counts as not finished, so the previews are not taken as
  // current.
  return recorded && now && *recorded == *now;
}

}  // namespace stillreel

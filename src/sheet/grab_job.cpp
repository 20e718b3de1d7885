#include "sheet/grab_job.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>

#include "common/cancellation.h"
#include "picture/picture_io.h"
#include "sheet/cell_picture.h"
#include "sheet/compose_sheet.h"
#include "sheet/grab_limits.h"
#include "sheet/grid_positions.h"
#include "picture/output_check.h"
#include "picture/picture_mark.h"
#include "sheet/sheet_texts.h"
#include "sheet/size_text.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/sheet_record.h"
#include "picture/replace_file.h"
#include "surface/drawing_surface.h"
#include "surface/progress_strip.h"
#include "version.h"
#include "video/dib_record.h"
#include "video/core/frame_size_limit.h"
#include "video/frame_source.h"

namespace stillreel {
namespace {

const QString kInitializeCaption = QStringLiteral("Please wait...Initialize.");
const QString kCreateCaption = QStringLiteral("Create thumbnails...");
const QString kGrabberCaption = QStringLiteral("Grabber...");
const QString kSaveCaption = QStringLiteral("Save picture...");
constexpr const char* kNoDecoderMessage = "没有合适这个视频的解码器!";
const std::string kNoVideoStreamMessage = "The file has no video stream:\n";
constexpr const char* kFrameFailureMessage = "There was an error writing the AVI to the screen.";
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr const char* kSaveFormat = ".jpg";
constexpr const char* kRecordFailureMessage = "The record of the picture could not be written:\n";
constexpr const char* kRecordTimesMismatchMessage = "The recorded times do not match the grid: ";
constexpr int64_t kMicrosecondsPerSecond = 1000000;

// A time after t0 in whole microseconds, cut (not rounded) so that the frame
// on screen at the written time is the frame itself.
int64_t MicrosecondsOf(const StreamTime& time) { return TimeInUnits(time, kMicrosecondsPerSecond).value_or(0); }

// The frames a grid asks for, in the order it asks: the video layer decodes
// them ahead while the job works on the ones it has.
std::vector<int64_t> GridFrameIndexes(int32_t length, int64_t divisor, int64_t count) {
  std::vector<int64_t> indexes;
  for (int64_t i = 1; i <= count; ++i) indexes.push_back(GridFramePosition(length, divisor, i).frameIndex);
  return indexes;
}

class GrabRun {
 public:
  GrabRun(const GrabRequest& request, DrawingSurface& canvas, DrawingSurface& preview, DrawingSurface& strip)
      : request_(request),
        openPath_(request.openPath),
        outputPath_(request.outputPath),
        canvas_(canvas),
        preview_(preview),
        strip_(strip) {}

  // A job that fails because it was asked to stop counts as cancelled: the
  // stop may have cut a decode short, and the output is untouched either way.
  JobOutcome Run() {
    const JobOutcome outcome = Steps();
    return outcome == JobOutcome::Failed && CancelRequested() ? JobOutcome::Cancelled : outcome;
  }

 private:
  JobOutcome Steps() {
    ProgressStrip(strip_, 0, kCaptionOnlyMaximum, kInitializeCaption);
    if (RefuseUnsafeOutput()) return JobOutcome::Failed;
    if (!Yield()) return JobOutcome::Cancelled;
    // One open serves the probe and the job. The probe reports a file it
    // cannot open or read, naming the user's video; the whole-number rate it
    // gives times nothing (the video layer's own times do).
    int32_t framesPerSecond = 0;
    if (!OpenProbedSource(source_, openPath_, ShownPath(), framesPerSecond)) return JobOutcome::Failed;
    const SizePair grid = SplitSizeText(request_.grid);
    const int64_t cells = int64_t{grid.first} * grid.second;
    // The length is measured only by a grid, and only once its workers run.
    if (!OpenSource()) return JobOutcome::Failed;
    if (!SizesAcceptable(grid)) return JobOutcome::Failed;
    if (!TimesFitGrid(cells)) return JobOutcome::Failed;
    return cells == 1 ? SingleStill() : Grid(grid, cells);
  }

  bool ByTime() const { return !request_.cellTimesMicroseconds.empty(); }

  bool TimesFitGrid(int64_t cells) const {
    const auto count = static_cast<int64_t>(request_.cellTimesMicroseconds.size());
    if (!ByTime() || count == cells) return true;
    ShowMessage(kRecordTimesMismatchMessage + std::to_string(count) + " times for " + std::to_string(cells) + " cells",
                "Error", MessageIcon::Error);
    return false;
  }

  // Lets the window work; false once the job has been asked to stop.
  static bool Yield() {
    YieldToEvents();
    return !CancelRequested();
  }

  // The picture and, when one is made, its record beside it.
  bool RefuseUnsafeOutput() const {
    auto refusal = RefuseOutputPath(outputPath_, request_.inputPath, openPath_);
    if (!refusal && request_.record) refusal = RefuseOutputPath(SheetRecordPath(outputPath_), request_.inputPath, openPath_);
    if (refusal) ShowMessage(*refusal, "Error", MessageIcon::Error);
    return refusal.has_value();
  }

  // After the open: the stream and a get-frame object, yielding between the
  // steps; fileInfo_.dwLength is 0 until the length is measured.
  bool OpenSource() {
    const LengthNeeded length = LengthNeeded::No;
    if (!Yield()) return false;
    if (!source_.GetVideoStream()) {
      if (source_.NoVideoStream()) ShowMessage(kNoVideoStreamMessage + ShownPath(), kProductName, MessageIcon::Information);
      return false;
    }
    if (!Yield()) return false;
    if (source_.StreamStart() == -1) return false;
    if (!Yield()) return false;
    if (source_.StreamLength(length) == -1) return false;
    if (!Yield()) return false;
    if (!source_.ReadFileInfo(fileInfo_, length)) return false;
    if (!Yield()) return false;
    if (!source_.ReadStreamInfo(streamInfo_)) return false;
    if (!FrameSizeDecodable()) return false;
    if (!Yield()) return false;
    if (!source_.OpenGetFrame(FrameSource::MakeFrameRequest(streamInfo_.rcFrame)) &&
        !source_.OpenGetFrameBestDisplayFormat()) {
      if (CancelRequested()) return false;
      ShowMessage(kNoDecoderMessage, kProductName, MessageIcon::Information);
      return false;
    }
    if (!Yield()) return false;
    return true;
  }

  // Frames past the decoder's pixel limit are refused before any is decoded.
  bool FrameSizeDecodable() const {
    const auto problem = OversizedFrameProblem({fileInfo_.dwWidth, fileInfo_.dwHeight});
    if (problem) ShowMessage(RefusedVideo(*problem), "Error", MessageIcon::Error);
    return !problem;
  }

  // The video as the user named it; the open path names the frame-server script.
  const std::string& ShownPath() const { return request_.inputPath.empty() ? openPath_ : request_.inputPath; }

  // The exact frame count into fileInfo_.dwLength.
  bool MeasureLength() {
    if (source_.StreamLength(LengthNeeded::Yes) == -1) return false;
    if (!Yield()) return false;
    return source_.ReadFileInfo(fileInfo_, LengthNeeded::Yes);
  }

  // A side of -1 asks for the video's own size, as an empty text does.
  SizePair CellSize() const {
    const std::string& text = request_.cellSize;
    if (text.empty()) return {fileInfo_.dwWidth, fileInfo_.dwHeight};
    const SizePair cell = SplitSizeText(text);
    if (cell.first == -1 || cell.second == -1) return {fileInfo_.dwWidth, fileInfo_.dwHeight};
    return cell;
  }

  bool SizesAcceptable(const SizePair& grid) const {
    auto refusal = RefuseOversizedJob(grid, CellSize(), {fileInfo_.dwWidth, fileInfo_.dwHeight});
    if (refusal) ShowMessage(*refusal, "Error", MessageIcon::Error);
    return !refusal.has_value();
  }

  const uint8_t* FetchIndex(int64_t index) {
    if (index < 0 || index > std::numeric_limits<int32_t>::max()) return nullptr;
    return source_.GetFrame(index);
  }

  // Keeps the fetched frame; on failure (no frame) shows the frame message
  // (unless the job was asked to stop) and the job ends.
  // A frame that cannot be held in memory is a failed frame; a frame the
  // decoder refused for its size says so.
  bool TakeFrame(const uint8_t* frame) {
    if (!frame || !TakeFrameBits(frame)) {
      const std::string reason = source_.LastError();
      const std::string line = IsOversizedFrameProblem(reason) ? "\n" + RefusedVideo(reason) : std::string();
      if (!CancelRequested()) ShowMessage(kFrameFailureMessage + line, "Error", MessageIcon::Error);
      return false;
    }
    return true;
  }

  bool TakeFrameBits(const uint8_t* frame) {
    try {
      return dib_.CreateFromPackedDIBPointer(frame);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // The frame just taken as a cell of the cell size on black: as it came, when
  // the video layer made it at that size; otherwise loaded fitted from its BMP
  // bytes. The output path is not touched before the save.
  PictureObject CellPicture(SizePair& cell, ImagingToken* token) const {
    return CellPictureOf(dib_, cell, outputPath_, token);
  }

  // The picture in memory fitted into the preview's inner size, on white. A
  // headless run shows no window, so it makes no preview.
  void ShowPreview(const PictureObject& picture, ImagingToken* token) {
    if (IsHeadless() || picture.IsEmpty()) return;
    int32_t width = static_cast<int32_t>(RoundHalfEven(preview_.ScaleWidth()));
    int32_t height = static_cast<int32_t>(RoundHalfEven(preview_.ScaleHeight()));
    if (auto fitted = FitPictureImage(picture.Image(), outputPath_, width, height, kWhite, true, token)) {
      preview_.SetPicture(*fitted);
      preview_.SetFittedFrom(picture);  // a shallow copy: the window may fit it again at device pixels
    }
  }

  // The frame just taken as its cell, and in the preview.
  PictureObject CellAndPreview(SizePair& cell) {
    auto token = StartImaging();
    PictureObject picture = CellPicture(cell, token.get());
    ShowPreview(picture, token.get());
    StopImaging(std::move(token));
    return picture;
  }

  // Frames are made at the cell size by the video layer where it can; where
  // it cannot they come at their own size and are fitted here.
  void AskForCells(const SizePair& cell) { source_.SetCellSize(cell.first, cell.second); }

  // The one write to the output path, with the record inside the picture when
  // one is made (made first, so that it goes in); then the record beside it,
  // which names the picture it belongs to.
  bool Save(const PictureObject& picture, const SizePair& cell, const SizePair& grid) {
    std::optional<SheetRecord> record;
    if (request_.record && !(record = MakeRecord(cell, grid))) return false;
    QByteArray saved;
    if (!SavePictureToFile(picture, outputPath_, kSaveFormat, request_.quality, kTiffDepthRgb, kTiffCompressionNone,
                           &saved, record ? SheetRecordJson(*record) : std::string()))
      return false;
    return !record || WriteRecordBeside(*record, saved);
  }

  JobOutcome SingleStill() {
    ProgressStrip(strip_, 0, kCaptionOnlyMaximum, kCreateCaption);
    // The frame on screen Position seconds after the first frame's start.
    SizePair cell = CellSize();
    AskForCells(cell);
    const int64_t slot = ByTime() ? request_.cellTimesMicroseconds.front()
                                  : int64_t{request_.position} * kMicrosecondsPerSecond;
    const uint8_t* frame = ByTime() ? FetchRecordedTime(slot) : source_.GetFrameShownAt(StreamTime{request_.position, 1, 1});
    if (!TakeFrame(frame)) return JobOutcome::Failed;
    NoteCell(slot);
    PictureObject still = CellAndPreview(cell);
    ProgressStrip(strip_, 0, kCaptionOnlyMaximum, kSaveCaption);
    if (CancelRequested()) return JobOutcome::Cancelled;
    const bool saved = Save(still, cell, {1, 1});
    still.Release();
    return saved ? JobOutcome::Saved : JobOutcome::Failed;
  }

  // Each cell is painted onto the sheet as it arrives, so only one cell's
  // picture is held at a time; the strip still reports all the grabs first
  // and then every cell of the sheet, in that order.
  JobOutcome Grid(const SizePair& grid, int64_t cells) {
    const int64_t count = cells > 0 ? cells : 0;
    const int64_t divisor = cells + 1;
    const int32_t maximum = static_cast<int32_t>(count + 4);
    SizePair cell = CellSize();
    AskForCells(cell);
    // The workers start at once on the count the container states, while
    // the exact count is measured here; they are set going again only when
    // the two differ, so frame k is always the k-th frame of the exact count.
    // Cells at recorded times are fetched by time and planned by nobody.
    const int64_t stated = ByTime() ? 0 : source_.StatedStreamLength();
    if (stated > 0) source_.PlanFrames(GridFrameIndexes(static_cast<int32_t>(stated), divisor, count));
    if (!MeasureLength()) return JobOutcome::Failed;
    if (!ByTime() && stated != fileInfo_.dwLength)
      source_.PlanFrames(GridFrameIndexes(fileInfo_.dwLength, divisor, count));
    SheetPainter painter(canvas_, SheetFor(grid, cell));
    painter.Begin();
    for (int64_t i = 1; i <= count; ++i) {
      if (!TakeFrame(FetchCell(divisor, i))) return JobOutcome::Failed;
      const std::optional<int32_t> time = ShownFrameMilliseconds();
      PictureObject picture = CellAndPreview(cell);
      painter.PaintCell(static_cast<size_t>(i - 1), &picture, time);
      ProgressStrip(strip_, static_cast<int32_t>(i + 1), maximum, kGrabberCaption);
      if (CancelRequested()) return JobOutcome::Cancelled;
    }
    for (int64_t slot = 0; slot < count; ++slot) painter.ReportCell(static_cast<size_t>(slot), strip_);
    strip_.Cls();
    strip_.SetVisible(false);
    ProgressStrip(strip_, 0, kCaptionOnlyMaximum, kSaveCaption);
    if (CancelRequested()) return JobOutcome::Cancelled;
    if (!Save(canvas_.Image(), cell, grid)) return JobOutcome::Failed;  // the preview keeps the last frame
    auto token = StartImaging();
    ShowPreview(canvas_.Image(), token.get());  // the sheet as composed, in memory
    StopImaging(std::move(token));
    return JobOutcome::Saved;
  }

  // Cell i (from 1) of the grid: the frame at slot i's index, or the frame on
  // screen at the cell's given time.
  const uint8_t* FetchCell(int64_t divisor, int64_t i) {
    if (ByTime()) {
      const int64_t time = request_.cellTimesMicroseconds[static_cast<size_t>(i - 1)];
      const uint8_t* frame = FetchRecordedTime(time);
      if (frame) NoteCell(time);
      return frame;
    }
    const GridPosition position = GridFramePosition(fileInfo_.dwLength, divisor, i);
    const uint8_t* frame = FetchIndex(position.frameIndex);
    if (frame) NoteCell(SlotMicroseconds(static_cast<double>(fileInfo_.dwLength) / static_cast<double>(divisor) *
                                         static_cast<double>(i)));
    return frame;
  }

  // The frame a record's time stands for in this file: the one on screen half
  // a frame interval after it, as frame k is the one on screen at
  // (k + 1/2) / fps. Another file's timestamps of the same frame differ by
  // their rounding (Matroska's are whole milliseconds: 834 where MP4 has
  // 834.166 at 29.97 fps), and the half interval takes either to the same frame.
  const uint8_t* FetchRecordedTime(int64_t microseconds) {
    const int64_t halfInterval =
        fileInfo_.dwRate > 0 ? int64_t{fileInfo_.dwScale} * kMicrosecondsPerSecond / (2 * int64_t{fileInfo_.dwRate}) : 0;
    return source_.GetFrameShownAt(
        StreamTime{microseconds + halfInterval, 1, static_cast<int32_t>(kMicrosecondsPerSecond)});
  }

  // The time of frame x (not rounded to a whole frame) at the exact rate.
  int64_t SlotMicroseconds(double x) const {
    if (fileInfo_.dwRate <= 0) return 0;
    return std::llround(x * fileInfo_.dwScale / fileInfo_.dwRate * static_cast<double>(kMicrosecondsPerSecond));
  }

  // What the record says of the frame just fetched.
  void NoteCell(int64_t slotMicroseconds) {
    if (!request_.record) return;
    RecordedCell cell;
    int64_t index = 0;
    if (source_.ReadFrameIndex(index)) cell.frameIndex = index;
    StreamTime time;
    if (source_.ReadFrameTime(time)) cell.timeMicroseconds = MicrosecondsOf(time);
    cell.slotMicroseconds = slotMicroseconds;
    recordedCells_.push_back(cell);
  }

  // The record of the picture about to be saved. The length is measured here
  // for a single still, which did not need it.
  std::optional<SheetRecord> MakeRecord(const SizePair& cell, const SizePair& grid) {
    StreamTimes times;
    const int64_t frameCount = source_.StreamLength(LengthNeeded::Yes);
    if (frameCount >= 0 && source_.ReadStreamTimes(times)) return RecordFor(cell, grid, frameCount, times);
    ShowRecordFailure("the video's length could not be measured");
    return std::nullopt;
  }

  // After the picture was saved: its record beside it, replaced whole and
  // naming the picture by its size and hash.
  bool WriteRecordBeside(SheetRecord record, const QByteArray& picture) {
    const PictureIdentity identity = IdentityOfPicture(std::string_view(picture.constData(), picture.size()));
    record.pictureBytes = identity.bytes;
    record.pictureSha256 = identity.sha256;
    const auto problem = ReplaceFileContents(SheetRecordPath(outputPath_), SheetRecordJson(record));
    if (problem) ShowRecordFailure(*problem);
    return !problem;
  }

  void ShowRecordFailure(const std::string& problem) const {
    if (!CancelRequested())
      ShowMessage(kRecordFailureMessage + SheetRecordPath(outputPath_) + "\n" + problem, "Error", MessageIcon::Error);
  }

  SheetRecord RecordFor(const SizePair& cell, const SizePair& grid, int64_t frameCount, const StreamTimes& times) {
    SheetRecord record;
    record.videoPath = ShownPath();
    std::error_code error;
    const auto bytes = std::filesystem::file_size(record.videoPath, error);
    record.videoBytes = error ? 0 : static_cast<int64_t>(bytes);
    record.container = source_.ContainerName();
    record.codec = source_.CodecName();
    record.width = fileInfo_.dwWidth;
    record.height = fileInfo_.dwHeight;
    record.rateNumerator = times.rate;
    record.rateDenominator = times.scale;
    record.rateStated = times.timesKnown != 0;
    record.frameCount = frameCount;
    record.durationMicroseconds = MicrosecondsOf(times.duration);
    record.columns = grid.first;
    record.rows = grid.second;
    record.cellWidth = cell.first;
    record.cellHeight = cell.second;
    record.cells = recordedCells_;
    return record;
  }

  // The time of the frame just fetched, as its label gives it.
  std::optional<int32_t> ShownFrameMilliseconds() {
    StreamTime time;
    return source_.ReadFrameTime(time) ? MillisecondsOf(time) : std::nullopt;
  }

  // From the first frame's start to the last frame's end; nothing when the
  // stream states no rate, whose times are then only a stand-in's.
  std::optional<int32_t> DurationMilliseconds() {
    StreamTimes times;
    if (!source_.ReadStreamTimes(times) || !times.timesKnown) return std::nullopt;
    return MillisecondsOf(times.duration);
  }

  SheetInput SheetFor(const SizePair& grid, const SizePair& cell) {
    SheetInput sheet;
    sheet.columns = grid.first;
    sheet.rows = grid.second;
    sheet.cellWidth = cell.first;
    sheet.cellHeight = cell.second;
    sheet.inputPath = request_.inputPath;
    sheet.fileWidth = fileInfo_.dwWidth;
    sheet.fileHeight = fileInfo_.dwHeight;
    sheet.durationMilliseconds = DurationMilliseconds();
    return sheet;
  }

  const GrabRequest& request_;
  const std::string& openPath_;
  const std::string& outputPath_;
  DrawingSurface& canvas_;
  DrawingSurface& preview_;
  DrawingSurface& strip_;
  FrameSource source_;  // released on every way out, in the stated order, by its destructor
  clsDIB dib_;  // the latest frame
  std::vector<RecordedCell> recordedCells_;  // for the record, in the cells' order
  AviFileInfo fileInfo_;
  AviStreamInfo streamInfo_;
};

}  // namespace

JobOutcome GrabJob(const GrabRequest& request, DrawingSurface& canvas, DrawingSurface& preview,
                   DrawingSurface& strip) {
  // An Esc that stopped an earlier job does not stop this one; a stop signal stays.
  if (CancelCauseNow() == CancelCause::User) ClearCancel();
  GrabRun run(request, canvas, preview, strip);
  return run.Run();
}

}  // namespace stillreel

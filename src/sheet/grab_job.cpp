#include "sheet/grab_job.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "picture/picture_io.h"
#include "sheet/compose_sheet.h"
#include "sheet/grab_limits.h"
#include "sheet/grid_positions.h"
#include "sheet/output_guard.h"
#include "sheet/size_text.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "surface/drawing_surface.h"
#include "surface/progress_strip.h"
#include "version.h"
#include "video/dib_record.h"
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
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr const char* kSaveFormat = ".jpg";
constexpr int32_t kTiffColorDepth = 24;
constexpr int32_t kTiffCompression = 6;

// A frame rate that does not fit 16 bits counts as unknown.
int16_t FpsAsShort(int32_t fps) {
  return fps > std::numeric_limits<int16_t>::max() ? int16_t{0} : static_cast<int16_t>(fps);
}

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

  JobOutcome Run() {
    ProgressStrip(strip_, 0, 100, kInitializeCaption);
    if (RefuseUnsafeOutput()) return JobOutcome::Failed;
    YieldToEvents();
    fps_ = FpsAsShort(FramesPerSecond(openPath_, ShownPath()));
    const SizePair grid = SplitSizeText(request_.grid);
    const int64_t cells = int64_t{grid.first} * grid.second;
    // Only a grid spreads its frames over the length; a single still is
    // spared measuring it.
    if (!OpenSource(cells == 1 ? LengthNeeded::No : LengthNeeded::Yes)) return JobOutcome::Failed;
    if (!SizesAcceptable(grid)) return JobOutcome::Failed;
    return cells == 1 ? SingleStill() : Grid(grid, cells);
  }

 private:
  bool RefuseUnsafeOutput() const {
    auto refusal = RefuseOutputPath(outputPath_, request_.inputPath, openPath_);
    if (refusal) ShowMessage(*refusal, "Error", MessageIcon::Error);
    return refusal.has_value();
  }

  // Opens the file, its stream and a get-frame object, yielding between the
  // steps; fileInfo_.dwLength is 0 unless the length is needed.
  bool OpenSource(LengthNeeded length) {
    if (!source_.OpenFile(openPath_)) return false;
    YieldToEvents();
    if (!source_.GetVideoStream()) {
      if (source_.NoVideoStream()) ShowMessage(kNoVideoStreamMessage + ShownPath(), kProductName, MessageIcon::Information);
      return false;
    }
    YieldToEvents();
    if (source_.StreamStart() == -1) return false;
    YieldToEvents();
    if (source_.StreamLength(length) == -1) return false;
    YieldToEvents();
    if (!source_.ReadFileInfo(fileInfo_, length)) return false;
    YieldToEvents();
    if (!source_.ReadStreamInfo(streamInfo_)) return false;
    YieldToEvents();
    if (!source_.OpenGetFrame(FrameSource::MakeFrameRequest(streamInfo_.rcFrame)) &&
        !source_.OpenGetFrameBestDisplayFormat()) {
      ShowMessage(kNoDecoderMessage, kProductName, MessageIcon::Information);
      return false;
    }
    YieldToEvents();
    return true;
  }

  // The video as the user named it; the open path names the frame-server script.
  const std::string& ShownPath() const { return request_.inputPath.empty() ? openPath_ : request_.inputPath; }

  SizePair CellSize() const {
    const std::string& text = request_.cellSize;
    if (text.empty()) return {fileInfo_.dwWidth, fileInfo_.dwHeight};
    return SplitSizeText(text);
  }

  bool SizesAcceptable(const SizePair& grid) const {
    auto refusal = RefuseOversizedJob(grid, CellSize(), {fileInfo_.dwWidth, fileInfo_.dwHeight});
    if (refusal) ShowMessage(*refusal, "Error", MessageIcon::Error);
    return !refusal.has_value();
  }

  // Fetches the frame and writes it as a BMP at the output path; on failure
  // shows the frame message and the job ends.
  bool TakeFrame(int64_t index) {
    const uint8_t* frame = nullptr;
    if (index >= 0 && index <= std::numeric_limits<int32_t>::max()) frame = source_.GetFrame(index);
    if (!frame || !dib_.CreateFromPackedDIBPointer(frame)) {
      ShowMessage(kFrameFailureMessage, "Error", MessageIcon::Error);
      return false;
    }
    dib_.WriteToFile(outputPath_);  // a failed write shows up when the file is loaded back
    return true;
  }

  // Loads the output file fitted into the preview's inner size, on white.
  void PreviewOutput(ImagingToken* token) {
    int32_t width = static_cast<int32_t>(RoundHalfEven(preview_.ScaleWidth()));
    int32_t height = static_cast<int32_t>(RoundHalfEven(preview_.ScaleHeight()));
    if (auto picture = LoadPictureFitted(outputPath_, width, height, kWhite, true, token))
      preview_.SetPicture(*picture);
  }

  // The frame just written, as a cell of the cell size on black, and in the preview.
  PictureObject LoadFrameAndPreview(SizePair& cell) {
    auto token = StartImaging();
    auto picture = LoadPictureFitted(outputPath_, cell.first, cell.second, kBlack, true, token.get());
    PreviewOutput(token.get());
    StopImaging(std::move(token));
    return picture ? std::move(*picture) : PictureObject{};
  }

  bool Save(const PictureObject& picture) {
    return SavePictureToFile(picture, outputPath_, kSaveFormat, request_.quality, kTiffColorDepth, kTiffCompression);
  }

  JobOutcome SingleStill() {
    ProgressStrip(strip_, 0, 100, kCreateCaption);
    const int64_t index = int64_t{fps_} * request_.position;
    if (index < std::numeric_limits<int32_t>::min() || index > std::numeric_limits<int32_t>::max()) {
      ShowMessage(kFrameFailureMessage, "Error", MessageIcon::Error);
      return JobOutcome::Failed;
    }
    if (!TakeFrame(index)) return JobOutcome::Failed;
    SizePair cell = CellSize();
    PictureObject still = LoadFrameAndPreview(cell);
    ProgressStrip(strip_, 0, 100, kSaveCaption);
    const bool saved = Save(still);
    still.Release();
    return saved ? JobOutcome::Saved : JobOutcome::Failed;
  }

  JobOutcome Grid(const SizePair& grid, int64_t cells) {
    const int64_t count = cells > 0 ? cells : 0;
    const int64_t divisor = cells + 1;
    std::vector<PictureObject> thumbnails(static_cast<size_t>(count));
    std::vector<int32_t> stamps(static_cast<size_t>(count));
    const int32_t maximum = static_cast<int32_t>(count + 4);
    SizePair cell = CellSize();
    source_.PlanFrames(GridFrameIndexes(fileInfo_.dwLength, divisor, count));
    for (int64_t i = 1; i <= count; ++i) {
      const GridPosition position = GridFramePosition(fileInfo_.dwLength, divisor, i);
      if (!TakeFrame(position.frameIndex)) return JobOutcome::Failed;
      stamps[static_cast<size_t>(i - 1)] = position.stamp;
      cell = CellSize();
      thumbnails[static_cast<size_t>(i - 1)] = LoadFrameAndPreview(cell);
      ProgressStrip(strip_, static_cast<int32_t>(i + 1), maximum, kGrabberCaption);
    }
    ComposeSheet(canvas_, SheetFor(grid, cell, thumbnails, stamps), strip_);
    strip_.Cls();
    strip_.SetVisible(false);
    ProgressStrip(strip_, 0, 100, kSaveCaption);
    const bool saved = Save(canvas_.Image());
    auto token = StartImaging();
    PreviewOutput(token.get());
    StopImaging(std::move(token));
    return saved ? JobOutcome::Saved : JobOutcome::Failed;
  }

  SheetInput SheetFor(const SizePair& grid, const SizePair& cell, std::vector<PictureObject>& thumbnails,
                      const std::vector<int32_t>& stamps) const {
    SheetInput sheet;
    sheet.columns = grid.first;
    sheet.rows = grid.second;
    sheet.cellWidth = cell.first;
    sheet.cellHeight = cell.second;
    sheet.thumbnails = &thumbnails;
    sheet.stamps = &stamps;
    sheet.fps = fps_;
    sheet.inputPath = request_.inputPath;
    sheet.fileWidth = fileInfo_.dwWidth;
    sheet.fileHeight = fileInfo_.dwHeight;
    sheet.fileLength = fileInfo_.dwLength;
    return sheet;
  }

  const GrabRequest& request_;
  const std::string& openPath_;
  const std::string& outputPath_;
  DrawingSurface& canvas_;
  DrawingSurface& preview_;
  DrawingSurface& strip_;
  FrameSource source_;  // released on every way out, in the stated order, by its destructor
  clsDIB dib_;
  AviFileInfo fileInfo_;
  AviStreamInfo streamInfo_;
  int16_t fps_ = 0;
};

}  // namespace

JobOutcome GrabJob(const GrabRequest& request, DrawingSurface& canvas, DrawingSurface& preview,
                   DrawingSurface& strip) {
  GrabRun run(request, canvas, preview, strip);
  return run.Run();
}

}  // namespace stillreel

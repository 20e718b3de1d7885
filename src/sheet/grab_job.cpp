// The grab job's run: its stages in order, and the one place where a failure
// of the job reaches the user. The steps live beside it: the refusals and the
// opening (grab_opening), the fetches (grab_fetch), the cells, preview and
// save (grab_picture) and the record (grab_record).
#include "sheet/grab_job.h"

#include <QByteArray>
#include <QString>

#include <string_view>

#include "common/cancellation.h"
#include "common/job_error.h"
#include "picture/picture_io.h"
#include "picture/standard_output.h"
#include "sheet/blank_cells.h"
#include "sheet/compose_sheet.h"
#include "sheet/grab_fetch.h"
#include "sheet/grab_opening.h"
#include "sheet/grab_picture.h"
#include "sheet/grab_record.h"
#include "sheet/picture_notes.h"
#include "sheet/sheet_texts.h"
#include "sheet/shot_cells.h"
#include "surface/drawing_surface.h"
#include "surface/progress_strip.h"
#include "video/dib_record.h"

namespace stillreel {
namespace {

void Report(DrawingSurface& strip, int32_t value, int32_t maximum, MessageId caption) {
  ProgressStrip(strip, value, maximum, QString::fromUtf8(CatalogueText(caption)));
}

void ReportCaption(DrawingSurface& strip, MessageId caption) { Report(strip, 0, kCaptionOnlyMaximum, caption); }

class GrabRun {
 public:
  GrabRun(const GrabRequest& request, DrawingSurface& canvas, DrawingSurface& preview, DrawingSurface& strip)
      : request_(request),
        canvas_(canvas),
        preview_(preview),
        strip_(strip),
        record_(request),
        fetcher_(video_, request, record_) {}

  // A job that fails because it was asked to stop counts as cancelled: the
  // stop may have cut a decode short, and the output is untouched either way.
  // Every other failure is shown here, and only here.
  JobOutcome Run() {
    const Status done = Steps();
    if (done) return JobOutcome::Saved;
    if (CancelRequested()) return JobOutcome::Cancelled;
    ShowError(done.Error());
    return JobOutcome::Failed;
  }

 private:
  Status Steps() {
    ReportCaption(strip_, MessageId::InitializeCaption);
    if (Status safe = CheckOutputPath(request_); !safe) return safe;
    if (!YieldToWindow()) return Stopped();
    if (Status opened = OpenVideo(video_, request_); !opened) return opened;
    const SizePair grid = SplitSizeText(request_.grid);
    if (Status fits = CheckSizes(request_, grid, video_.fileInfo); !fits) return fits;
    const int64_t cells = int64_t{grid.first} * grid.second;
    if (const std::string warning = video_.source.ColourWarning(); !warning.empty())
      WritePictureNote(ShownPath(request_), warning);
    return cells == 1 ? SingleStill() : Grid(grid, cells);
  }

  // Frames are made at the cell size by the video layer.
  SizePair AskForCells() {
    const SizePair cell = CellSizeFor(request_, video_.fileInfo);
    video_.source.SetCellSize(cell.first, cell.second);
    return cell;
  }

  Status SingleStill() {
    ReportCaption(strip_, MessageId::CreateCaption);
    const SizePair cell = AskForCells();
    if (Status taken = TakeFrame(fetcher_.Still(), dib_, request_); !taken) return taken;
    PictureObject still = CellAndPreview(dib_, cell, preview_, request_);
    ReportCaption(strip_, MessageId::SaveCaption);
    if (CancelRequested()) return Stopped();
    const Status saved = Save(still, cell, {1, 1});
    still.Release();
    return saved;
  }

  // Each cell is painted onto the sheet as it arrives, so only one cell's
  // picture is held at a time (and, with skipBlank, each blank cell's until
  // the search near its slot is over); the strip still reports all the grabs
  // first and then every cell of the sheet, in that order.
  Status Grid(const SizePair& grid, int64_t cells) {
    const int64_t count = cells > 0 ? cells : 0;
    const int64_t divisor = cells + 1;
    const auto maximum = static_cast<int32_t>(count + 4);
    const SizePair cell = AskForCells();
    if (request_.pickShots && request_.cellTimesMicroseconds.empty() && count > 0) {
      if (auto shots = FindShotCells(request_, count, strip_)) fetcher_.UseShotCells(std::move(*shots));
      if (CancelRequested()) return Stopped();
    }
    const bool searchBlanks = request_.skipBlank && request_.cellTimesMicroseconds.empty() && !fetcher_.ByShots();
    // The search near a blank slot goes on from where the slot's decoder stopped.
    if (searchBlanks) video_.source.KeepPlanDecoders(true);
    if (Status planned = fetcher_.PlanGrid(divisor, count); !planned) return planned;
    SheetPainter painter(canvas_, SheetFor(video_, request_, grid, cell));
    painter.Begin();
    const std::u32string& missing = painter.HeaderMissingCharacters();
    if (!missing.empty()) WritePictureNote(ShownPath(request_), MissingGlyphsNote(missing));
    record_.NoteHeaderMissingGlyphs(static_cast<int32_t>(missing.size()));
    const int32_t length = video_.fileInfo.dwLength;
    std::optional<HeldBlankCells> blanks;
    if (searchBlanks)
      blanks.emplace(video_.source, video_.fileInfo.dwWidth, video_.fileInfo.dwHeight);
    for (int64_t i = 1; i <= count; ++i) {
      if (Status taken = TakeFrame(fetcher_.Cell(divisor, i), dib_, request_); !taken) return taken;
      const std::optional<int32_t> time = ShownFrameMilliseconds();
      PictureObject picture = CellAndPreview(dib_, cell, preview_, request_);
      if (blanks && blanks->IsBlankFrame(dib_))
        blanks->Hold(static_cast<size_t>(i - 1), std::move(picture), time, GridSlotCandidates(length, divisor, i));
      else
        painter.PaintCell(static_cast<size_t>(i - 1), &picture, time);
      Report(strip_, static_cast<int32_t>(i + 1), maximum, MessageId::GrabberCaption);
      if (CancelRequested()) return Stopped();
    }
    if (blanks) MoveOffBlanks(*blanks, cell, painter);
    if (searchBlanks) video_.source.KeepPlanDecoders(false);
    if (CancelRequested()) return Stopped();
    for (int64_t slot = 0; slot < count; ++slot) painter.ReportCell(static_cast<size_t>(slot), strip_);
    strip_.Cls();
    strip_.SetVisible(false);
    ReportCaption(strip_, MessageId::SaveCaption);
    if (CancelRequested()) return Stopped();
    if (Status saved = Save(canvas_.Image(), cell, grid); !saved) return saved;  // the preview keeps the last frame
    auto token = StartImaging();
    ShowPreview(canvas_.Image(), preview_, request_, token.get());  // the sheet as composed, in memory
    StopImaging(std::move(token));
    return {};
  }

  // The one write to the output path, with the record inside the picture when
  // one is made (made first, so that it goes in); then the record beside it,
  // which names the picture it belongs to.
  Status Save(const PictureObject& picture, const SizePair& cell, const SizePair& grid) {
    if (!request_.record) return SaveOutput(picture, request_);
    const Result<SheetRecord> record = record_.Make(video_, cell, grid);
    if (!record) return record.Error();
    QByteArray saved;
    if (Status written = SaveOutput(picture, request_, SheetRecordJson(*record), &saved); !written) return written;
    if (IsStandardOutput(request_.outputPath)) {  // no file to put a record beside
      WritePictureNote(ShownPath(request_), CatalogueText(MessageId::NoRecordBesideStandardOutput));
      return {};
    }
    return record_.WriteBeside(*record, std::string_view(saved.constData(), static_cast<size_t>(saved.size())));
  }

  // Each blank cell takes a frame near its slot that is not blank, with its
  // label and record that frame's time; the others get their slots' frames.
  void MoveOffBlanks(HeldBlankCells& blanks, const SizePair& cell, SheetPainter& painter) {
    blanks.Search([&](size_t slot, const uint8_t* dib, const MovedFrame& moved) {
      if (!dib_.CreateFromPackedDIBPointer(dib)) return false;
      PictureObject picture = CellAndPreview(dib_, cell, preview_, request_);
      painter.PaintCell(slot, &picture, MillisecondsOf(moved.time));
      record_.NoteMovedForBlank(slot, moved.index, MicrosecondsOf(moved.time));
      return true;
    });
    blanks.PaintRest(painter);
  }

  // The time of the frame just fetched, as its label gives it.
  std::optional<int32_t> ShownFrameMilliseconds() {
    StreamTime time;
    return video_.source.ReadFrameTime(time) ? MillisecondsOf(time) : std::nullopt;
  }

  const GrabRequest& request_;
  DrawingSurface& canvas_;
  DrawingSurface& preview_;
  DrawingSurface& strip_;
  GrabVideo video_;
  clsDIB dib_;  // the latest frame
  GrabRecord record_;
  FrameFetcher fetcher_;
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

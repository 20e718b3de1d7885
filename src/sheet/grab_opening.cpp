/*
 * Takes a grab job from its request to an opened video, refusing what must not run on the way. The
 * job checks the output paths first, then opens the video, which fills the file info, and only
 * then checks the sizes, which need it. A grid measures the exact length later. Each step hands
 * back a Status, and a stop request ends the sequence between steps.
 */
#include "sheet/grab_opening.h"

#include "common/cancellation.h"
#include "sheet/grab_limits.h"
#include "picture/output_check.h"
#include "picture/standard_output.h"
#include "record/record_check.h"
#include "record/sheet_record.h"
#include "surface/drawing_surface.h"

namespace stillreel {
namespace {

// Each step only after the one before succeeded, with a yield between them.
template <typename... Steps>
Status InTurn(Steps&&... steps) {
  Status status;
  // The yield comes before each step, and the fold's && skips the rest after the first failure, so
  // status holds that failure or the last step's success.
  auto run = [&](auto& step) {
    if (!YieldToWindow()) status = Stopped();
    else status = step();
    return static_cast<bool>(status);
  };
  (run(steps) && ...);
  return status;
}

// Frames past the decoder's pixel limit are refused before any is decoded.
Status FramesDecodable(const AviFileInfo& info, const std::string& file) {
  if (auto refusal = RefuseHugeFrames({info.dwWidth, info.dwHeight}, file)) return *refusal;
  return {};
}

// The frame format made from the stream's rectangle is tried first. If that fails, its error is
// dropped and the result of the display format's attempt is the one reported.
Status OpenGetFrame(FrameSource& source, const AviStreamInfo& stream) {
  if (source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame))) return {};
  return source.OpenGetFrameBestDisplayFormat();
}

}  // namespace

bool YieldToWindow() {
  // Events are handled before the flag is read, so a stop asked for during this yield already
  // counts.
  YieldToEvents();
  return !CancelRequested();
}

// Carries no text: GrabRun::Run asks CancelRequested before it shows an error.
JobError Stopped() { return JobError{}; }

// Returns a reference into the request, which must outlive its use.
const std::string& ShownPath(const GrabRequest& request) {
  return request.inputPath.empty() ? request.openPath : request.inputPath;
}

Status CheckOutputPath(const GrabRequest& request) {
  if (auto refusal = RefuseOutputPath(request.outputPath, request.inputPath, request.openPath)) return *refusal;
  if (auto refusal = RefuseForeignPicture(request.outputPath, request.outputDerived)) return *refusal;
  // No record is written beside standard output, so there is no second path to check.
  if (!request.record || IsStandardOutput(request.outputPath)) return {};
  const std::string recordPath = SheetRecordPath(request.outputPath);
  if (auto refusal = RefuseOutputPath(recordPath, request.inputPath, request.openPath)) return *refusal;
  if (auto refusal = RefuseForeignRecord(recordPath, request.outputDerived)) return *refusal;
  return {};
}

// CheckSizes and the job's decoding both take the size from here, so the size checked is the size
// asked for. The info must already be read.
SizePair CellSizeFor(const GrabRequest& request, const AviFileInfo& info) {
  if (request.cellSize.empty()) return {info.dwWidth, info.dwHeight};
  const SizePair cell = SplitSizeText(request.cellSize);
  if (cell.first == -1 || cell.second == -1) return {info.dwWidth, info.dwHeight};
  return cell;
}

Status CheckSizes(const GrabRequest& request, const SizePair& grid, const AviFileInfo& info) {
  if (auto refusal = RefuseOversizedJob(grid, CellSizeFor(request, info), {info.dwWidth, info.dwHeight},
                                        request.format))
    return *refusal;
  const int64_t cells = int64_t{grid.first} * grid.second;
  const auto times = static_cast<int64_t>(request.cellTimesMicroseconds.size());
  // FrameFetcher::Cell indexes the times by cell, so the counts must match: a 3x2 grid with 5
  // times is refused, with none it goes by slots.
  if (times == 0 || times == cells) return {};
  return JobError{MessageId::RecordTimesMismatch, "", "", {std::to_string(times), std::to_string(cells)}};
}

Status OpenVideo(GrabVideo& video, const GrabRequest& request) {
  FrameSource& source = video.source;
  // The length is measured only by a grid, and only once its workers run.
  constexpr LengthNeeded kLength = LengthNeeded::No;
  if (Status opened = OpenProbedSource(source, request.openPath, ShownPath(request)); !opened) return opened;
  // The frame size check needs the file info read just before it. The empty last step also lets a
  // stop made during the get-frame open be noticed.
  return InTurn([&] { return source.GetVideoStream(); },
                [&] { return source.StreamStart().AsStatus(); },
                [&] { return source.StreamLength(kLength).AsStatus(); },
                [&] { return source.ReadFileInfo(video.fileInfo, kLength); },
                [&] { return source.ReadStreamInfo(video.streamInfo); },
                [&] { return FramesDecodable(video.fileInfo, ShownPath(request)); },
                [&] { return OpenGetFrame(source, video.streamInfo); },
                [] { return Status(); });  // the window paints once the get-frame object is open
}

Status MeasureLength(GrabVideo& video) {
  // Counting comes first, then the file info is read again so that dwLength holds the exact count.
  if (Status counted = video.source.StreamLength(LengthNeeded::Yes).AsStatus(); !counted) return counted;
  if (!YieldToWindow()) return Stopped();
  return video.source.ReadFileInfo(video.fileInfo, LengthNeeded::Yes);
}

}  // namespace stillreel

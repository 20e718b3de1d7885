#include "sheet/thumbnail_job.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <new>
#include <vector>

#include "common/numbers.h"
#include "picture/output_check.h"
#include "picture/picture_mark.h"
#include "picture/replace_file.h"
#include "sheet/cell_picture.h"
#include "sheet/grid_positions.h"
#include "video/core/frame_size_limit.h"
#include "video/frame_server_module.h"
#include "video/frame_source.h"

namespace stillreel {
namespace {

constexpr int kColumns = 2;
constexpr int kRows = 2;
constexpr int kCells = kColumns * kRows;
constexpr const char* kOutOfMemory = "out of memory";

std::string OversizedReason(const std::string& reason) { return IsOversizedFrameProblem(reason) ? reason : ""; }

class ThumbnailRun {
 public:
  explicit ThumbnailRun(const ThumbnailRequest& request) : request_(request) {}

  Status Run() {
    if (IsFrameServerScriptPath(request_.inputPath)) return Failure(MessageId::ThumbnailOfScript);
    if (auto refusal = RefuseOutputPath(request_.outputPath, request_.inputPath, "")) return *refusal;
    if (Status opened = Open(); !opened) return opened;
    // Memory that cannot be had is a frame that cannot be made, never an abort.
    try {
      return DrawAndSave();
    } catch (const std::bad_alloc&) {
      return Failure(MessageId::ThumbnailFrameFailure, kOutOfMemory);
    }
  }

 private:
  JobError Failure(MessageId what, const std::string& reason = "") const {
    return JobError{what, request_.inputPath, reason, {}};
  }

  // Frames past the decoder's pixel limit are refused before any is decoded.
  Status Open() {
    AviStreamInfo stream;
    if (!(source_.OpenFile(request_.inputPath) && source_.GetVideoStream() && source_.StreamStart() &&
          source_.StreamLength().ValueOr(0) > 0 && source_.ReadFileInfo(info_) && source_.ReadStreamInfo(stream)))
      return Failure(MessageId::ThumbnailNotAVideo);
    if (auto problem = OversizedFrameProblem({info_.dwWidth, info_.dwHeight}))
      return Failure(MessageId::ThumbnailFrameFailure, *problem);
    if (source_.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)) || source_.OpenGetFrameBestDisplayFormat())
      return {};
    return Failure(MessageId::ThumbnailNotAVideo);
  }

  Status DrawAndSave() {
    SizePair cell = ThumbnailCellSize(info_.dwWidth, info_.dwHeight, request_.size);
    QImage sheet(cell.first * kColumns, cell.second * kRows, QImage::Format_RGB32);
    if (sheet.isNull()) return Failure(MessageId::ThumbnailNotEncoded, kOutOfMemory);
    sheet.fill(Qt::black);
    if (Status drawn = DrawCells(sheet, cell); !drawn) return drawn;
    return Save(sheet);
  }

  // The video layer makes each frame at the cell size, as a sheet's cells.
  Status DrawCells(QImage& sheet, SizePair& cell) {
    std::vector<int64_t> indexes;
    for (int i = 1; i <= kCells; ++i) indexes.push_back(GridFramePosition(info_.dwLength, kCells + 1, i).frameIndex);
    source_.SetCellSize(cell.first, cell.second);
    source_.PlanFrames(indexes);
    QPainter painter(&sheet);
    clsDIB frame;
    for (int i = 0; i < kCells; ++i) {
      const Result<const uint8_t*> dib = source_.FetchFrame(indexes[static_cast<size_t>(i)]);
      // A frame the decoder refused for its size says so.
      if (!dib) return Failure(MessageId::ThumbnailFrameFailure, OversizedReason(dib.Error().reason));
      if (!frame.CreateFromPackedDIBPointer(*dib)) return Failure(MessageId::ThumbnailFrameFailure);
      const PictureObject picture = CellPictureOf(frame, cell);
      if (picture.IsEmpty()) return Failure(MessageId::ThumbnailFrameFailure);
      painter.drawImage(QPoint((i % kColumns) * cell.first, (i / kColumns) * cell.second), picture.Image());
    }
    return {};
  }

  Status Save(const QImage& sheet) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!sheet.save(&buffer, "PNG")) return Failure(MessageId::ThumbnailNotEncoded);
    const auto marked = WithPictureMark(std::string_view(bytes.constData(), bytes.size()), MarkedFormat::Png, {});
    if (!marked) return Failure(MessageId::ThumbnailNotEncoded);
    const auto reason = ReplaceFileContents(request_.outputPath, *marked);
    if (reason) return Failure(MessageId::ThumbnailNotWritten, *reason);
    return {};
  }

  const ThumbnailRequest& request_;
  FrameSource source_;
  AviFileInfo info_;
};

}  // namespace

SizePair ThumbnailCellSize(int32_t videoWidth, int32_t videoHeight, int32_t size) {
  const int32_t side = std::max(1, size / kColumns);
  if (videoWidth <= 0 || videoHeight <= 0) return {side, side};
  if (videoWidth >= videoHeight) {
    const double height = static_cast<double>(side) * videoHeight / videoWidth;
    return {side, static_cast<int32_t>(std::max<int64_t>(1, RoundHalfEven(height)))};
  }
  const double width = static_cast<double>(side) * videoWidth / videoHeight;
  return {static_cast<int32_t>(std::max<int64_t>(1, RoundHalfEven(width))), side};
}

Status MakeThumbnail(const ThumbnailRequest& request) { return ThumbnailRun(request).Run(); }

}  // namespace stillreel

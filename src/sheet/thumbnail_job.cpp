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

class ThumbnailRun {
 public:
  explicit ThumbnailRun(const ThumbnailRequest& request) : request_(request) {}

  bool Run(std::string& error) {
    if (IsFrameServerScriptPath(request_.inputPath)) return Fail(error, "frame-server scripts are not opened");
    if (auto refusal = RefuseOutputPath(request_.outputPath, request_.inputPath, "")) {
      error = OneLine(*refusal);
      return false;
    }
    if (!Open(error)) return false;
    // Memory that cannot be had is a frame that cannot be made, never an abort.
    try {
      return DrawAndSave(error);
    } catch (const std::bad_alloc&) {
      return Fail(error, "a frame cannot be decoded: out of memory");
    }
  }

 private:
  // The check's message on one line, as the thumbnailer's failure line takes it.
  static std::string OneLine(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
    return text;
  }

  static bool Fail(std::string& error, const char* reason) {
    error = reason;
    return false;
  }

  // Frames past the decoder's pixel limit are refused before any is decoded.
  bool Open(std::string& error) {
    AviStreamInfo stream;
    if (!(source_.OpenFile(request_.inputPath) && source_.GetVideoStream() && source_.StreamStart() != -1 &&
          source_.StreamLength() > 0 && source_.ReadFileInfo(info_) && source_.ReadStreamInfo(stream)))
      return Fail(error, "the file cannot be read as a video");
    if (auto problem = OversizedFrameProblem({info_.dwWidth, info_.dwHeight})) return error = *problem, false;
    if (source_.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)) || source_.OpenGetFrameBestDisplayFormat())
      return true;
    return Fail(error, "the file cannot be read as a video");
  }

  bool DrawAndSave(std::string& error) {
    SizePair cell = ThumbnailCellSize(info_.dwWidth, info_.dwHeight, request_.size);
    QImage sheet(cell.first * kColumns, cell.second * kRows, QImage::Format_RGB32);
    if (sheet.isNull()) return Fail(error, "the picture cannot be made: out of memory");
    sheet.fill(Qt::black);
    if (!DrawCells(sheet, cell)) {
      const std::string reason = source_.LastError();
      if (IsOversizedFrameProblem(reason)) return error = reason, false;
      return Fail(error, "a frame cannot be decoded");
    }
    return Save(sheet, error);
  }

  // The video layer makes each frame at the cell size, as a sheet's cells.
  bool DrawCells(QImage& sheet, SizePair& cell) {
    std::vector<int64_t> indexes;
    for (int i = 1; i <= kCells; ++i) indexes.push_back(GridFramePosition(info_.dwLength, kCells + 1, i).frameIndex);
    source_.SetCellSize(cell.first, cell.second);
    source_.PlanFrames(indexes);
    QPainter painter(&sheet);
    clsDIB frame;
    for (int i = 0; i < kCells; ++i) {
      const uint8_t* dib = source_.GetFrame(indexes[static_cast<size_t>(i)]);
      if (!dib || !frame.CreateFromPackedDIBPointer(dib)) return false;
      const PictureObject picture = CellPictureOf(frame, cell, request_.inputPath, nullptr);
      if (picture.IsEmpty()) return false;
      painter.drawImage(QPoint((i % kColumns) * cell.first, (i / kColumns) * cell.second), picture.Image());
    }
    return true;
  }

  bool Save(const QImage& sheet, std::string& error) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!sheet.save(&buffer, "PNG")) return Fail(error, "the picture cannot be encoded");
    const auto marked = WithPictureMark(std::string_view(bytes.constData(), bytes.size()), MarkedFormat::Png, {});
    if (!marked) return Fail(error, "the picture cannot be encoded");
    const auto reason = ReplaceFileContents(request_.outputPath, *marked);
    if (reason) error = "the picture cannot be written: " + *reason;
    return !reason;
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

bool MakeThumbnail(const ThumbnailRequest& request, std::string& error) {
  return ThumbnailRun(request).Run(error);
}

}  // namespace stillreel

#include "sheet/thumbnail_job.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "common/numbers.h"
#include "picture/output_check.h"
#include "picture/picture_io.h"
#include "picture/picture_output.h"
#include "sheet/blank_search.h"
#include "sheet/cell_picture.h"
#include "sheet/grid_positions.h"
#include "sheet/uneven_slots.h"
#include "video/core/frame_size_limit.h"
#include "video/core/keyframe_probe.h"
#include "video/frame_server_module.h"
#include "video/frame_source.h"

namespace stillreel {
namespace {

constexpr int kColumns = 2;
constexpr int kRows = 2;
constexpr int kCells = kColumns * kRows;
constexpr const char* kOutOfMemory = "out of memory";
constexpr int32_t kMicrosecondsPerSecond32 = 1000000;
// A thumbnail reads no settings file: JPEG and WebP ones at the usual quality.
constexpr uint8_t kThumbnailQuality = 85;

std::string OversizedReason(const std::string& reason) { return IsOversizedFrameProblem(reason) ? reason : ""; }

class ThumbnailRun {
 public:
  explicit ThumbnailRun(const ThumbnailRequest& request) : request_(request) {}

  Status Run() {
    if (IsFrameServerScriptPath(request_.inputPath)) return Failure(MessageId::ThumbnailOfScript);
    if (auto refusal = RefuseOutputPath(request_.outputPath, request_.inputPath, "")) return *refusal;
    const bool oneFrame = request_.size < kThumbnailSheetFrom;
    if (Status opened = Open(oneFrame ? LengthNeeded::No : LengthNeeded::Yes); !opened) return opened;
    // Memory that cannot be had is a frame that cannot be made, never an abort.
    try {
      return DrawAndSave(oneFrame);
    } catch (const std::bad_alloc&) {
      return Failure(MessageId::ThumbnailFrameFailure, kOutOfMemory);
    }
  }

 private:
  JobError Failure(MessageId what, const std::string& reason = "") const {
    return JobError{what, request_.inputPath, reason, {}};
  }

  // One frame needs no exact count, which can cost a decode of the file's
  // end: the count the container states places a tenth well enough, and
  // where it states none the frame taken may need none either (DrawFrame).
  // Frames past the decoder's pixel limit are refused before any is decoded.
  Status Open(LengthNeeded needed) {
    AviStreamInfo stream;
    if (!(source_.OpenFile(request_.inputPath) && source_.GetVideoStream() && source_.StreamStart()))
      return Failure(MessageId::ThumbnailNotAVideo);
    const int64_t stated = needed == LengthNeeded::No ? source_.StatedStreamLength() : 0;
    countMeasured_ = needed == LengthNeeded::Yes;
    const Result<int64_t> length = source_.StreamLength(needed);
    if (!length && !OversizedReason(length.Error().reason).empty())
      return Failure(MessageId::ThumbnailFrameFailure, length.Error().reason);
    if (!length || (needed == LengthNeeded::Yes && *length <= 0) || !source_.ReadFileInfo(info_, needed) ||
        !source_.ReadStreamInfo(stream))
      return Failure(MessageId::ThumbnailNotAVideo);
    if (needed == LengthNeeded::No) info_.dwLength = static_cast<int32_t>(std::min<int64_t>(stated, INT32_MAX));
    if (auto problem = OversizedFrameProblem({info_.dwWidth, info_.dwHeight}))
      return Failure(MessageId::ThumbnailFrameFailure, *problem);
    if (source_.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)) || source_.OpenGetFrameBestDisplayFormat())
      return {};
    return Failure(MessageId::ThumbnailNotAVideo);
  }

  Status DrawAndSave(bool oneFrame) {
    SizePair cell = oneFrame ? ThumbnailFrameSize(info_.dwWidth, info_.dwHeight, request_.size)
                             : ThumbnailCellSize(info_.dwWidth, info_.dwHeight, request_.size);
    QImage sheet(cell.first * (oneFrame ? 1 : kColumns), cell.second * (oneFrame ? 1 : kRows), QImage::Format_RGB32);
    if (sheet.isNull()) return Failure(MessageId::ThumbnailNotEncoded, kOutOfMemory);
    sheet.fill(Qt::black);
    if (Status drawn = oneFrame ? DrawFrame(sheet, cell) : DrawCells(sheet, cell); !drawn) return drawn;
    return Save(sheet);
  }

  // The video layer makes each frame at the cell size, as a sheet's cells.
  Status DrawCells(QImage& sheet, SizePair& cell) {
    std::vector<int64_t> indexes;
    if (const std::optional<int64_t> span = UnevenSpanMicroseconds(source_))
      indexes = UnevenFrameIndexes(source_, *span, kCells + 1, kCells);
    else
      for (int i = 1; i <= kCells; ++i) indexes.push_back(GridFramePosition(info_.dwLength, kCells + 1, i).frameIndex);
    source_.SetCellSize(cell.first, cell.second);
    source_.PlanFrames(indexes);
    QPainter painter(&sheet);
    clsDIB frame;
    BlankSearch search(source_, info_.dwWidth, info_.dwHeight);
    for (int i = 0; i < kCells; ++i) {
      const Result<const uint8_t*> dib = source_.FetchFrame(indexes[static_cast<size_t>(i)]);
      // A frame the decoder refused for its size says so.
      if (!dib) return Failure(MessageId::ThumbnailFrameFailure, OversizedReason(dib.Error().reason));
      if (!frame.CreateFromPackedDIBPointer(*dib)) return Failure(MessageId::ThumbnailFrameFailure);
      if (request_.skipBlank) search.Replace(frame, GridSlotCandidates(info_.dwLength, kCells + 1, i + 1));
      const PictureObject picture = CellPictureOf(frame, cell);
      if (picture.IsEmpty()) return Failure(MessageId::ThumbnailFrameFailure);
      painter.drawImage(QPoint((i % kColumns) * cell.first, (i / kColumns) * cell.second), picture.Image());
    }
    return {};
  }

  // When blank frames are skipped, the first keyframe from a tenth of the
  // duration on, when one comes before a fifth and is not blank: a thumbnail
  // has no label, and a keyframe costs one frame's decode and no frame count,
  // where the exact frame at a tenth can cost its whole group of pictures and
  // a decode of the file's end. Otherwise the frame at a tenth of the length
  // (the literal frame, without the skip) or, when that one is blank, the
  // first of the eight an eightieth of the length apart after it that is not.
  Status DrawFrame(QImage& picture, const SizePair& size) {
    source_.SetCellSize(size.first, size.second);
    clsDIB frame;
    if (!request_.skipBlank || !KeyframeFromATenth(frame)) {
      if (Status counted = CountFrames(); !counted) return counted;
      const double tenth = info_.dwLength / 10.0;
      const Result<const uint8_t*> dib = source_.FetchFrame(RoundHalfEven(tenth));
      if (!dib) return Failure(MessageId::ThumbnailFrameFailure, OversizedReason(dib.Error().reason));
      if (!frame.CreateFromPackedDIBPointer(*dib)) return Failure(MessageId::ThumbnailFrameFailure);
      if (request_.skipBlank)
        BlankSearch(source_, info_.dwWidth, info_.dwHeight)
            .Replace(frame, ForwardCandidates(tenth, info_.dwLength / 80.0, info_.dwLength));
    }
    const PictureObject shown = CellPictureOf(frame, size);
    if (shown.IsEmpty()) return Failure(MessageId::ThumbnailFrameFailure);
    QPainter(&picture).drawImage(QPoint(0, 0), shown.Image());
    return {};
  }

  // True when frame took the keyframe, which is not blank.
  bool KeyframeFromATenth(clsDIB& frame) {
    const std::optional<int64_t> key = KeyframeTimeWithin(request_.inputPath, 0.1, 0.2);
    if (!key) return false;
    const uint8_t* dib = source_.GetFrameShownAt(StreamTime{*key, 1, kMicrosecondsPerSecond32});
    if (!dib || !frame.CreateFromPackedDIBPointer(dib)) return false;
    return !BlankSearch(source_, info_.dwWidth, info_.dwHeight).IsBlankFrame(frame);
  }

  // The exact count, when the open left it to the container.
  Status CountFrames() {
    if (countMeasured_ || info_.dwLength > 0) return {};
    const Result<int64_t> length = source_.StreamLength(LengthNeeded::Yes);
    if (!length && !OversizedReason(length.Error().reason).empty())
      return Failure(MessageId::ThumbnailFrameFailure, length.Error().reason);
    if (!length || *length <= 0) return Failure(MessageId::ThumbnailNotAVideo);
    info_.dwLength = static_cast<int32_t>(std::min<int64_t>(*length, INT32_MAX));
    countMeasured_ = true;
    return {};
  }

  Status Save(const QImage& sheet) const {
    std::string problem;
    const auto marked = EncodeMarkedPicture(sheet, request_.format, kThumbnailQuality, {}, &problem);
    if (!marked) return Failure(MessageId::ThumbnailNotEncoded, problem);
    const auto reason = PutPictureBytes(request_.outputPath, *marked);
    if (reason) return Failure(MessageId::ThumbnailNotWritten, *reason);
    return {};
  }

  const ThumbnailRequest& request_;
  FrameSource source_;
  AviFileInfo info_;
  bool countMeasured_ = false;  // info_.dwLength is the exact count, not the container's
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

SizePair ThumbnailFrameSize(int32_t videoWidth, int32_t videoHeight, int32_t size) {
  const int32_t side = std::max(1, size);
  if (videoWidth <= 0 || videoHeight <= 0) return {side, side};
  const auto shorter = [side](int32_t along, int32_t across) {
    return static_cast<int32_t>(std::max<int64_t>(1, RoundHalfEven(static_cast<double>(side) * across / along)));
  };
  if (videoWidth >= videoHeight) return {side, shorter(videoWidth, videoHeight)};
  return {shorter(videoHeight, videoWidth), side};
}

Status MakeThumbnail(const ThumbnailRequest& request) { return ThumbnailRun(request).Run(); }

}  // namespace stillreel

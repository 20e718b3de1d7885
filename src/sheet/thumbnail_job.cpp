#include "sheet/thumbnail_job.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/numbers.h"
#include "picture/replace_file.h"
#include "sheet/grid_positions.h"
#include "video/frame_source.h"

namespace stillreel {
namespace {

constexpr int kColumns = 2;
constexpr int kRows = 2;
constexpr int kCells = kColumns * kRows;

bool EndsWithScriptExtension(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".avs";
}

// The packed DIB (a 40-byte header and bottom-up rows of 24 or 32 bits) as an image.
QImage ImageOfPackedDib(const uint8_t* dib) {
  BitmapInfoHeader header;
  std::memcpy(&header, dib, sizeof header);
  const int width = header.biWidth;
  const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  const int bytesPerPixel = header.biBitCount / 8;
  if (width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) return {};
  const qsizetype stride = (static_cast<qsizetype>(width) * header.biBitCount + 31) / 32 * 4;
  const uint8_t* bits = dib + header.biSize;
  const QImage view(bits, width, height, stride, bytesPerPixel == 3 ? QImage::Format_BGR888 : QImage::Format_RGB32);
  return header.biHeight > 0 ? view.mirrored(false, true) : view.copy();
}

class ThumbnailRun {
 public:
  explicit ThumbnailRun(const ThumbnailRequest& request) : request_(request) {}

  bool Run(std::string& error) {
    if (EndsWithScriptExtension(request_.inputPath)) return Fail(error, "frame-server scripts are not opened");
    if (!Open()) return Fail(error, "the file cannot be read as a video");
    const CellSize cell = ThumbnailCellSize(info_.dwWidth, info_.dwHeight, request_.size);
    QImage sheet(cell.width * kColumns, cell.height * kRows, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    if (!DrawCells(sheet, cell)) return Fail(error, "a frame cannot be decoded");
    return Save(sheet, error);
  }

 private:
  static bool Fail(std::string& error, const char* reason) {
    error = reason;
    return false;
  }

  bool Open() {
    AviStreamInfo stream;
    return source_.OpenFile(request_.inputPath) && source_.GetVideoStream() && source_.StreamStart() != -1 &&
           source_.StreamLength() > 0 && source_.ReadFileInfo(info_) && source_.ReadStreamInfo(stream) &&
           (source_.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)) ||
            source_.OpenGetFrameBestDisplayFormat());
  }

  bool DrawCells(QImage& sheet, const CellSize& cell) {
    std::vector<int64_t> indexes;
    for (int i = 1; i <= kCells; ++i) indexes.push_back(GridFramePosition(info_.dwLength, kCells + 1, i).frameIndex);
    source_.PlanFrames(indexes);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < kCells; ++i) {
      const uint8_t* dib = source_.GetFrame(indexes[static_cast<size_t>(i)]);
      if (!dib) return false;
      const QImage frame = ImageOfPackedDib(dib);
      if (frame.isNull()) return false;
      const QRect target((i % kColumns) * cell.width, (i / kColumns) * cell.height, cell.width, cell.height);
      painter.drawImage(target, frame.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return true;
  }

  bool Save(const QImage& sheet, std::string& error) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!sheet.save(&buffer, "PNG")) return Fail(error, "the picture cannot be encoded");
    const auto reason = ReplaceFileContents(request_.outputPath, std::string_view(bytes.constData(), bytes.size()));
    if (reason) error = "the picture cannot be written: " + *reason;
    return !reason;
  }

  const ThumbnailRequest& request_;
  FrameSource source_;
  AviFileInfo info_;
};

}  // namespace

CellSize ThumbnailCellSize(int32_t videoWidth, int32_t videoHeight, int32_t size) {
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

#include "previews/preview_frames.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "common/cancellation.h"
#include "picture/encoded_output.h"
#include "picture/picture_io.h"
#include "picture/picture_mark.h"
#include "picture/output_check.h"
#include "picture/replace_file.h"
#include "sheet/sheet_texts.h"
#include "video/core/plan_split.h"

namespace stillreel {
namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr int kMillisecondsPerSecond = 1000;

// A sheet being filled: its picture, black where no tile goes, and the
// tiles still to come. The rows are written through one pointer taken when
// it is made, each worker into its own cells, so no copy of it is ever made.
struct SheetInProgress {
  QImage image;
  uchar* bits = nullptr;
  qsizetype bytesPerLine = 0;
  std::atomic<int64_t> tilesLeft{0};
};

// Runs of consecutive tiles, none crossing a sheet's edge, in tile order.
struct TileRun {
  int64_t first = 0;
  int64_t end = 0;  // one past the last
};

std::vector<TileRun> SplitIntoRuns(const PreviewsShape& shape, int64_t tiles, int workers) {
  const int64_t perSheet = shape.TilesPerSheet();
  const int64_t length = std::max<int64_t>(1, (std::min(perSheet, tiles) + workers - 1) / workers);
  std::vector<TileRun> runs;
  for (int64_t sheetStart = 0; sheetStart < tiles; sheetStart += perSheet) {
    const int64_t sheetEnd = std::min(tiles, sheetStart + perSheet);
    for (int64_t first = sheetStart; first < sheetEnd; first += length)
      runs.push_back({first, std::min(sheetEnd, first + length)});
  }
  return runs;
}

// The frame's rows top-down when the DIB is a 24-bit picture of the tile's size.
const uint8_t* BottomRowOf(const uint8_t* dib, const PreviewsShape& shape, int64_t& stride) {
  BitmapInfoHeader header;
  std::memcpy(&header, dib, sizeof header);
  if (header.biSize != sizeof header || header.biBitCount != 24 || header.biCompression != 0 ||
      header.biWidth != shape.tileWidth || header.biHeight != shape.tileHeight)
    return nullptr;
  stride = (int64_t{shape.tileWidth} * 3 + 3) / 4 * 4;
  if (header.biSizeImage < stride * shape.tileHeight) return nullptr;
  return dib + sizeof header;
}

std::optional<std::string> JpegBytes(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (WriteJpeg(image, buffer, std::clamp(quality, 0, kMaxJpegQuality))) return std::nullopt;
  // Our pictures carry our mark, the previews' sheets and single frames too.
  return WithPictureMark(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), MarkedFormat::Jpeg, "");
}

class PreviewFrames {
 public:
  PreviewFrames(const PreviewFramesRequest& request, int workers)
      : request_(request),
        tiles_(static_cast<int64_t>(request.cues.size())),
        runs_(SplitIntoRuns(request.shape, tiles_, workers)),
        sheets_(static_cast<size_t>(SheetCount(request.shape, tiles_))) {
    result_.tiles.resize(request.cues.size());
    if (request.singles) result_.singleJpegs.resize(request.cues.size());
  }

  PreviewFramesResult Run(FrameSource& first, int workers) {
    // Qt finds and loads its JPEG writer on the first write; done here, on
    // one thread, the workers find it ready (first writes on two threads at
    // once, with no application object, were seen to corrupt the heap).
    JpegBytes(QImage(1, 1, QImage::Format_BGR888), request_.quality);
    // Workers on one demuxer where the container allows (opened here, as
    // first is not yet in use), else each on the file first opened.
    std::vector<std::unique_ptr<FrameSource>> siblings;
    for (int w = 1; w < workers && w < static_cast<int>(runs_.size()); ++w) {
      auto sibling = std::make_unique<FrameSource>();
      if (!sibling->OpenSibling(first) ||
          !OpenPreviewSibling(*sibling, request_.shape.tileWidth, request_.shape.tileHeight))
        sibling.reset();
      siblings.push_back(std::move(sibling));
    }
    std::vector<std::jthread> threads;
    for (std::unique_ptr<FrameSource>& sibling : siblings) {
      try {
        threads.emplace_back([this, &first, source = sibling.get()] {
          if (source) Work(*source);
          else WorkOnOwnSource(first);
        });
      } catch (const std::system_error&) {
        break;  // fewer workers, the same tiles
      }
    }
    Work(first);
    threads.clear();  // joins
    result_.made = !failed_ && !CancelRequested();
    if (!result_.made && result_.error.empty()) result_.error = "stopped";
    return std::move(result_);
  }

 private:
  // On the file the first source opened: a file renamed over the video
  // meanwhile is not read.
  void WorkOnOwnSource(const FrameSource& first) {
    FrameSource source;
    // A worker that cannot open the file leaves its share to the others.
    if (OpenPreviewSource(source, first, request_.shape.tileWidth, request_.shape.tileHeight))
      Work(source);
  }

  void Work(FrameSource& source) {
    for (size_t run = nextRun_++; run < runs_.size() && !failed_ && !CancelRequested(); run = nextRun_++)
      if (!MakeRun(source, runs_[run])) return;
  }

  bool MakeRun(FrameSource& source, const TileRun& run) {
    SheetInProgress* sheet = SheetOf(run.first);
    if (!sheet) return false;
    for (int64_t tile = run.first; tile < run.end; ++tile) {
      if (failed_ || CancelRequested()) return false;
      if (!MakeTile(source, *sheet, tile)) return false;
    }
    if (sheet->tilesLeft.fetch_sub(run.end - run.first) == run.end - run.first)
      return WriteSheet(PlaceOfTile(request_.shape, run.first).sheet);
    return true;
  }

  bool MakeTile(FrameSource& source, SheetInProgress& sheet, int64_t tile) {
    const int64_t startMs = request_.cues[static_cast<size_t>(tile)].startMs;
    const uint8_t* dib = source.GetFrameShownAt(StreamTime{startMs, 1, kMillisecondsPerSecond});
    int64_t stride = 0;
    const uint8_t* rows = dib ? BottomRowOf(dib, request_.shape, stride) : nullptr;
    if (!rows) return Fail("no frame could be had at " + std::to_string(startMs) + " ms");
    Note(source, tile);
    if (request_.sheets) Place(sheet, rows, stride, PlaceOfTile(request_.shape, tile));
    if (request_.singles) return KeepSingle(rows, stride, tile);
    return true;
  }

  void Note(FrameSource& source, int64_t tile) {
    PreviewTileRecord& record = result_.tiles[static_cast<size_t>(tile)];
    int64_t index = 0;
    if (source.ReadFrameIndex(index)) record.frameIndex = index;
    StreamTime time;
    if (source.ReadFrameTime(time)) record.timeMicroseconds = TimeInUnits(time, kMicrosecondsPerSecond).value_or(0);
  }

  // Bottom-up rows into the sheet's top-down ones.
  void Place(SheetInProgress& sheet, const uint8_t* rows, int64_t stride, const TilePlace& place) const {
    const int32_t height = request_.shape.tileHeight;
    const size_t rowBytes = static_cast<size_t>(request_.shape.tileWidth) * 3;
    for (int32_t y = 0; y < height; ++y) {
      uchar* target = sheet.bits + (place.y + y) * sheet.bytesPerLine + static_cast<qsizetype>(place.x) * 3;
      std::memcpy(target, rows + (height - 1 - y) * stride, rowBytes);
    }
  }

  bool KeepSingle(const uint8_t* rows, int64_t stride, int64_t tile) {
    const QImage bottomUp(rows, request_.shape.tileWidth, request_.shape.tileHeight, static_cast<qsizetype>(stride),
                          QImage::Format_BGR888);
    std::optional<std::string> jpeg = JpegBytes(bottomUp.mirrored(false, true), request_.quality);
    if (!jpeg) return Fail("a frame could not be encoded");
    result_.singleJpegs[static_cast<size_t>(tile)] = std::move(*jpeg);
    return true;
  }

  // Nothing when its picture cannot be had.
  SheetInProgress* SheetOf(int64_t tile) {
    const size_t s = static_cast<size_t>(PlaceOfTile(request_.shape, tile).sheet);
    std::lock_guard lock(sheetsMutex_);
    if (!sheets_[s]) {
      auto sheet = std::make_unique<SheetInProgress>();
      const int64_t perSheet = request_.shape.TilesPerSheet();
      sheet->tilesLeft = std::min(perSheet, tiles_ - static_cast<int64_t>(s) * perSheet);
      if (request_.sheets) {
        sheet->image = QImage(request_.shape.columns * request_.shape.tileWidth,
                              request_.shape.rows * request_.shape.tileHeight, QImage::Format_BGR888);
        if (sheet->image.isNull()) {
          Fail("no memory for a sheet");
          return nullptr;
        }
        sheet->image.fill(Qt::black);
        sheet->bits = sheet->image.bits();
        sheet->bytesPerLine = sheet->image.bytesPerLine();
      }
      sheets_[s] = std::move(sheet);
    }
    return sheets_[s].get();
  }

  // Once every tile is in: the sheet's JPEG replaces its file whole, and its
  // picture is let go.
  bool WriteSheet(int64_t s) {
    std::unique_ptr<SheetInProgress> sheet;
    {
      std::lock_guard lock(sheetsMutex_);
      sheet = std::move(sheets_[static_cast<size_t>(s)]);
    }
    if (!request_.sheets) return true;
    std::optional<std::string> jpeg = JpegBytes(sheet->image, request_.quality);
    if (!jpeg) return Fail("a sheet could not be encoded");
    const std::string path = request_.folder + "/" + SheetPath(request_.shape, s);
    if (auto refusal = RefuseOutputPath(path, request_.videoPath, "")) return Fail(MessageText(*refusal));
    if (auto problem = ReplaceFileContents(path, *jpeg)) return Fail(path + ": " + *problem);
    return true;
  }

  bool Fail(const std::string& reason) {
    std::lock_guard lock(errorMutex_);
    if (!failed_.exchange(true)) result_.error = reason;
    return false;
  }

  const PreviewFramesRequest& request_;
  const int64_t tiles_;
  const std::vector<TileRun> runs_;
  std::atomic<size_t> nextRun_{0};
  std::atomic<bool> failed_{false};
  std::mutex errorMutex_;
  std::mutex sheetsMutex_;
  std::vector<std::unique_ptr<SheetInProgress>> sheets_;
  PreviewFramesResult result_;
};

// Each worker's decoder runs the threads a lone decoder is given; enough
// workers to keep the cores busy, and no more (each one more costs a
// decoder's memory, some 65 MB at 1080p, and beyond the cores only time).
int DefaultWorkers() {
  const int cores = MachineCores(), threads = DecoderThreadCount();
  return std::max(1, (cores + threads - 1) / threads);
}

bool OpenUpToGetFrame(FrameSource& source, AviFileInfo& info) {
  AviStreamInfo stream;
  return source.GetVideoStream() && source.StreamStart() &&
         source.StreamLength(LengthNeeded::No) && source.ReadFileInfo(info, LengthNeeded::No) &&
         source.ReadStreamInfo(stream) &&
         (source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)) ||
          source.OpenGetFrameBestDisplayFormat());
}

}  // namespace

bool OpenVideoSource(FrameSource& source, const std::string& path, AviFileInfo& info) {
  return source.OpenFile(path) && OpenUpToGetFrame(source, info);
}

bool OpenPreviewSource(FrameSource& source, const FrameSource& first, int32_t width, int32_t height) {
  AviFileInfo info;
  return source.OpenSameFile(first) && OpenUpToGetFrame(source, info) && source.SetCellSize(width, height);
}

bool OpenPreviewSibling(FrameSource& sibling, int32_t width, int32_t height) {
  AviFileInfo info;
  return OpenUpToGetFrame(sibling, info) && sibling.SetCellSize(width, height);
}

PreviewFramesResult MakePreviewFrames(const PreviewFramesRequest& request, FrameSource& first) {
  const int workers = request.workers > 0 ? request.workers : DefaultWorkers();
  return PreviewFrames(request, workers).Run(first, workers);
}

}  // namespace stillreel

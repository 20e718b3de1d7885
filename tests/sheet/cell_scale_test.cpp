// Cells made by the video layer in one scale from the decoded picture against
// the two-step way they were made before (the frame at its own size, then a
// fitted load of its BMP bytes on black): the same letterbox, colours, pixel
// shape and rotation, differing only by rounding. Luma PSNR of at least 45 dB
// over the whole cell, and every pixel of every flat patch of the two-step
// cell within 2 of it, on the single path and on the planned one.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture_io.h"
#include "video/dib_record.h"
#include "video/frame_source.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::Fixture;

struct Case {
  const char* file;
  int32_t width, height;  // the cell
  std::vector<int64_t> indexes;
};

// Opens the clip through the steps the grab job takes; with a cell size, the
// frames come at it.
bool OpenSource(FrameSource& source, const std::string& file, const std::optional<QSize>& cell) {
  AviFileInfo info;
  AviStreamInfo stream;
  if (!(source.OpenFile(Fixture(file)) && source.GetVideoStream() && source.ReadFileInfo(info) &&
        source.ReadStreamInfo(stream) && source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame))))
    return false;
  return !cell || source.SetCellSize(cell->width(), cell->height());
}

// A packed 24-bit DIB as a top-down RGB32 image.
QImage ImageOfDib(const uint8_t* dib) {
  clsDIB record;
  if (!dib || !record.CreateFromPackedDIBPointer(dib)) return {};
  const qsizetype stride = (record.Width() * 3 + 3) / 4 * 4;
  const QImage rows(record.PointerToBits(), record.Width(), record.Height(), stride, QImage::Format_BGR888);
  return rows.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

// The cell as the two-step path made it: the frame's BMP bytes loaded fitted.
QImage TwoStepCell(const uint8_t* dib, int32_t width, int32_t height) {
  clsDIB record;
  if (!dib || !record.CreateFromPackedDIBPointer(dib)) return {};
  const std::string file = record.FileBytes();
  auto picture = LoadPictureFittedFromBytes(QByteArray(file.data(), static_cast<qsizetype>(file.size())), "frame",
                                            width, height, 0x000000, true);
  return picture ? picture->Image() : QImage();
}

double Luma(QRgb pixel) { return 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel); }

double LumaPsnr(const QImage& a, const QImage& b) {
  double squared = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const double d = Luma(a.pixel(x, y)) - Luma(b.pixel(x, y));
      squared += d * d;
    }
  const double mean = squared / (double(a.width()) * a.height());
  return mean == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mean);
}

// A block of the reference is a flat patch when its channels vary by at most
// 1 over it and a margin around it: the margin keeps the patch out of reach
// of the scalers' kernels at an edge, where the two ways round differently
// (chroma is scaled from its own resolution in one, from the full-size
// picture in the other).
constexpr int kPatch = 6;
constexpr int kMargin = 3;

bool Flat(const QImage& image, int x0, int y0) {
  if (x0 < kMargin || y0 < kMargin || x0 + kPatch + kMargin > image.width() ||
      y0 + kPatch + kMargin > image.height())
    return false;
  const QRgb first = image.pixel(x0, y0);
  for (int y = y0 - kMargin; y < y0 + kPatch + kMargin; ++y)
    for (int x = x0 - kMargin; x < x0 + kPatch + kMargin; ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(first)) > 1 || std::abs(qGreen(p) - qGreen(first)) > 1 ||
          std::abs(qBlue(p) - qBlue(first)) > 1)
        return false;
    }
  return true;
}

// The largest channel difference inside the flat patches of the reference,
// and how many patches there were.
struct PatchDifference {
  int worst = 0;
  int patches = 0;
};

PatchDifference FlatPatchDifference(const QImage& reference, const QImage& other) {
  PatchDifference result;
  for (int y0 = 0; y0 + kPatch <= reference.height(); y0 += kPatch / 2)
    for (int x0 = 0; x0 + kPatch <= reference.width(); x0 += kPatch / 2) {
      if (!Flat(reference, x0, y0)) continue;
      ++result.patches;
      for (int y = y0; y < y0 + kPatch; ++y)
        for (int x = x0; x < x0 + kPatch; ++x) {
          const QRgb a = reference.pixel(x, y), b = other.pixel(x, y);
          result.worst = std::max({result.worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b))});
        }
    }
  return result;
}

void ExpectWithinRounding(const QImage& twoStep, const QImage& oneStep, const std::string& what) {
  ASSERT_FALSE(twoStep.isNull()) << what;
  ASSERT_FALSE(oneStep.isNull()) << what;
  ASSERT_EQ(oneStep.size(), twoStep.size()) << what;
  EXPECT_GE(LumaPsnr(twoStep, oneStep), 45.0) << what;
  const PatchDifference patches = FlatPatchDifference(twoStep, oneStep);
  EXPECT_GT(patches.patches, 0) << what;
  EXPECT_LE(patches.worst, 2) << what;
}

const Case kCases[] = {
    {"colour_709.mkv", 160, 120, {0, 3}},       // colour patches, shrunk
    {"colour_full.mkv", 96, 96, {2}},           // full range, letterboxed top and bottom
    {"colour_10bit.mkv", 320, 90, {1}},         // 10 bits, pillarboxed
    {"h264_bframes.mp4", 160, 120, {10, 77, 150}},
    {"h264_bframes.mp4", 480, 360, {60}},       // enlarged
    {"anamorphic.mkv", 192, 108, {5}},          // non-square pixels stretched
    {"anamorphic_rotated.mp4", 108, 192, {5}},  // and turned
    {"rotated.mp4", 160, 160, {20}},            // turned, letterboxed
    {"hdr_pq.mkv", 160, 90, {0}},               // tone-mapped
    {"interlaced.mkv", 160, 120, {7}},          // deinterlaced
};

std::string Name(const Case& c, int64_t index, const char* path) {
  return std::string(c.file) + " at " + std::to_string(c.width) + "x" + std::to_string(c.height) + ", frame " +
         std::to_string(index) + ", " + path;
}

TEST(CellScale, OneScaleToTheCellMatchesTheTwoStepCellWithinRounding) {
  for (const Case& c : kCases) {
    FrameSource full, single, planned;
    ASSERT_TRUE(OpenSource(full, c.file, std::nullopt)) << c.file;
    ASSERT_TRUE(OpenSource(single, c.file, QSize(c.width, c.height))) << c.file;
    ASSERT_TRUE(OpenSource(planned, c.file, QSize(c.width, c.height))) << c.file;
    std::vector<int64_t> plan = c.indexes;
    plan.push_back(c.indexes.front());  // two frames at least, so the plan has workers
    planned.PlanFrames(plan);
    for (int64_t index : plan) {
      const QImage twoStep = TwoStepCell(full.GetFrame(index), c.width, c.height);
      ExpectWithinRounding(twoStep, ImageOfDib(single.GetFrame(index)), Name(c, index, "single"));
      ExpectWithinRounding(twoStep, ImageOfDib(planned.GetFrame(index)), Name(c, index, "planned"));
    }
  }
}

// The cell size cannot change under a plan, and a size no DIB may have is refused.
TEST(CellScale, RefusedSizesLeaveTheFramesAsTheyWere) {
  FrameSource source;
  ASSERT_TRUE(OpenSource(source, "h264_bframes.mp4", std::nullopt));
  EXPECT_FALSE(source.SetCellSize(0, 120));
  EXPECT_FALSE(source.SetCellSize(160, 20000));
  ASSERT_TRUE(source.PlanFrames({3, 9}));
  EXPECT_FALSE(source.SetCellSize(160, 120));
  const QImage frame = ImageOfDib(source.GetFrame(3));
  EXPECT_EQ(frame.size(), QSize(320, 240));
}

}  // namespace
}  // namespace stillreel

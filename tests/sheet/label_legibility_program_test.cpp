// The cells' time labels read on any frame: sheets of clips of one flat
// colour (white, yellow, mid-grey, black; tools/make_fixtures.sh), made by the
// built program as a user gets them (JPEG), where each label's white face
// stands out from the pixels around its glyphs by at least 4.5:1, and the
// OCR engine tesseract reads every label exactly after a 4x upscale.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/program_copy.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 3, kRows = 2, kCellWidth = 160, kCellHeight = 120;
constexpr int kLabelReach = 100, kLabelDepth = 20;  // the corner of a cell that holds its label

// The six cells of a 2 s clip of 50 frames: frames 7, 14, 21, 29, 36 and 43.
const std::array<const char*, kColumns * kRows> kLabels = {"00:00:00,280", "00:00:00,560", "00:00:00,840",
                                                           "00:00:01,160", "00:00:01,440", "00:00:01,720"};

QRect CellRect(int slot) {
  return QRect(5 + (slot % kColumns) * (kCellWidth + 5), 95 + (slot / kColumns) * (kCellHeight + 5), kCellWidth,
               kCellHeight);
}

double Linear(int channel) {
  const double v = channel / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double RelativeLuminance(QRgb p) {
  return 0.2126 * Linear(qRed(p)) + 0.7152 * Linear(qGreen(p)) + 0.0722 * Linear(qBlue(p));
}

// The label's box: the pixels of the cell's corner that are not the black
// frame's (the plate, its outline and the face).
QRect LabelBox(const QImage& blackSheet, const QRect& cell) {
  QRect box;
  for (int y = cell.top(); y < cell.top() + kLabelDepth; ++y)
    for (int x = cell.left(); x < cell.left() + kLabelReach; ++x)
      if (qGray(blackSheet.pixel(x, y)) > 24) box |= QRect(x, y, 1, 1);
  return box;
}

// What tesseract reads in the image, as one line of text, its line end cut. One
// OpenMP thread: its spinning threads crawl on a machine busy with other tests.
std::string Ocr(const QImage& image, const fs::path& scratch) {
  const fs::path file = scratch / "label.png";
  if (!image.save(QString::fromStdString(file.string()))) return "(not saved)";
  const std::string command = "OMP_THREAD_LIMIT=1 tesseract '" + file.string() + "' stdout --psm 7 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "(tesseract did not start)";
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\f' || text.back() == ' ')) text.pop_back();
  return text;
}

QImage Sheet(const test_support::ProgramCopy& program, const std::string& colour, const fs::path& folder) {
  const fs::path picture = folder / ("flat_" + colour + ".jpg");
  const test_support::ProgramRun run =
      program.Run({"/i", std::string(STILLREEL_VIDEO_FIXTURES) + "/flat_" + colour + ".mp4", "/m", "3x2", "/s",
                   std::to_string(kCellWidth) + "x" + std::to_string(kCellHeight), "/o", picture.string()});
  EXPECT_EQ(run.status, 0) << colour << ": " << run.err;
  QImageReader reader(QString::fromStdString(picture.string()));
  reader.setDecideFormatFromContent(true);
  return reader.read().convertToFormat(QImage::Format_RGB32);
}

TEST(LabelLegibility, LabelsStandOutAndReadExactlyOnWhiteYellowGreyAndBlackFrames) {
  ASSERT_EQ(std::system("command -v tesseract >/dev/null"), 0) << "tesseract (tesseract-ocr) is not installed";
  test_support::ProgramCopy program;
  program.InstallRealModule();
  test_support::ScratchFolder work;
  // The faces are where the black clip's sheet is white: the same labels lie
  // at the same places on every sheet.
  const QImage black = Sheet(program, "black", work.path());
  ASSERT_FALSE(black.isNull());
  for (const std::string colour : {"white", "yellow", "grey", "black"}) {
    const QImage sheet = colour == "black" ? black : Sheet(program, colour, work.path());
    ASSERT_FALSE(sheet.isNull()) << colour;
    for (int slot = 0; slot < kColumns * kRows; ++slot) {
      SCOPED_TRACE(colour + " frames, cell " + std::to_string(slot));
      const QRect cell = CellRect(slot);
      const QRect box = LabelBox(black, cell);
      ASSERT_FALSE(box.isEmpty());
      double face = 0, around = 0;
      int faces = 0, arounds = 0;
      // The glyphs' own edge pixels, part face and part ring on the black
      // sheet, are neither.
      auto isFace = [&](int x, int y) { return qGray(black.pixel(x, y)) >= 200; };
      auto isOutside = [&](int x, int y) { return qGray(black.pixel(x, y)) < 96; };
      for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
          if (isFace(x, y)) {
            face += RelativeLuminance(sheet.pixel(x, y));
            ++faces;
            continue;
          }
          bool touches = false;  // next to a face pixel
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) touches = touches || isFace(x + dx, y + dy);
          if (touches && isOutside(x, y)) {
            around += RelativeLuminance(sheet.pixel(x, y));
            ++arounds;
          }
        }
      }
      ASSERT_GT(faces, 50);
      ASSERT_GT(arounds, 50);
      EXPECT_GE((face / faces + 0.05) / (around / arounds + 0.05), 4.5) << "contrast";
      // The label's own pixels, each made a block of 4x4.
      const QImage label = sheet.copy(box).scaled(box.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      EXPECT_EQ(Ocr(label, work.path()), kLabels[static_cast<size_t>(slot)]) << colour;
    }
  }
}

}  // namespace
}  // namespace stillreel

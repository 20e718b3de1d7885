// Writes a contact sheet drawn from synthetic thumbnails as a PNG, so the
// layout can be looked at without a video:
//   write_sample_sheet OUT.png [COLUMNS ROWS CELL_WIDTH CELL_HEIGHT]
// The fifth slot is left empty, as when a frame fails to load.
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "sheet/compose_sheet.h"
#include "sheet/sheet_style.h"
#include "sheet/synthetic_thumbnails.h"
#include "support/whole_sheet.h"
#include "surface/drawing_surface.h"

int main(int argc, char** argv) {
  using namespace stillreel;
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: %s OUT.png [COLUMNS ROWS CELL_WIDTH CELL_HEIGHT]\n", argv[0]);
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);

  SheetInput input;
  input.columns = argc == 6 ? std::atoi(argv[2]) : 3;
  input.rows = argc == 6 ? std::atoi(argv[3]) : 3;
  input.cellWidth = argc == 6 ? std::atoi(argv[4]) : 213;
  input.cellHeight = argc == 6 ? std::atoi(argv[5]) : 120;
  const int cells = std::max(0, input.columns * input.rows);
  std::vector<PictureObject> thumbnails = test_support::GradientThumbnails(cells, input.cellWidth, input.cellHeight);
  if (cells >= 5) thumbnails[4].Release();
  std::vector<std::optional<int32_t>> times;
  input.durationMilliseconds = 3605000;  // one hour, five seconds
  for (int i = 1; i <= cells; ++i) times.push_back(*input.durationMilliseconds / (cells + 1) * i);
  input.inputPath = "/home/user/Videos/Holiday at the lake – sample clip.mkv";
  input.fileWidth = 1920;
  input.fileHeight = 1080;

  DrawingSurface canvas(1, 1, kSheetBackColor);
  DrawingSurface strip(228, 13, QColor(224, 224, 224));
  test_support::ComposeWholeSheet(canvas, input, &thumbnails, &times, strip);
  if (!canvas.Image().Image().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "could not write %s\n", argv[1]);
    return 1;
  }
  const std::string strip_path = std::string(argv[1]) + ".strip.png";
  strip.Image().Image().save(QString::fromStdString(strip_path), "PNG");
  std::printf("%s: %d x %d\n", argv[1], canvas.PixelWidth(), canvas.PixelHeight());
  return 0;
}

#include "sheet/compose_sheet.h"

#include <QString>

#include <array>
#include <optional>

#include "sheet/sheet_layout.h"
#include "sheet/sheet_style.h"
#include "sheet/sheet_texts.h"
#include "surface/drawing_surface.h"
#include "surface/progress_strip.h"

namespace stillreel {
namespace {

constexpr const char* kMeasuredLetter = "M";
constexpr const char* kCellCaption = "Create thumbnails...";

struct HeaderLine {
  double points;
  bool bold;
  std::optional<std::string> text;
};

// The canvas is set in twips, as the toolkit takes it; at 15 twips a pixel the
// bitmap is exactly the sheet's size in pixels.
void PrepareCanvas(DrawingSurface& canvas, SheetSize size) {
  canvas.SetWidth(static_cast<int>(size.width * kTwipsPerPixel));
  canvas.SetHeight(static_cast<int>(size.height * kTwipsPerPixel));
  canvas.SetFontName(QString::fromLatin1(kSheetFontName));
}

double LetterHeight(DrawingSurface& canvas, double points, bool bold) {
  canvas.SetFontSize(points);
  canvas.SetFontBold(bold);
  return canvas.TextHeight(QString::fromLatin1(kMeasuredLetter));
}

void PrintText(DrawingSurface& canvas, double x, double y, const std::string& text) {
  canvas.SetCurrentX(x);
  canvas.SetCurrentY(y);
  canvas.Print(QString::fromStdString(text));
}

void DrawHeader(DrawingSurface& canvas, const SheetInput& input) {
  const std::array<HeaderLine, kHeaderLineCount> lines{{
      {kHeaderLargePoints, true, FileNameLine(input.inputPath)},
      {kHeaderSmallPoints, false, ResolutionLine(input.fileWidth, input.fileHeight, input.durationMilliseconds)},
      {kHeaderLargePoints, true, ProductLineText()},
      {kHeaderSmallPoints, false, CopyrightLine()},
      {kHeaderSmallPoints, false, HomePageLine()},
  }};
  const double large = LetterHeight(canvas, kHeaderLargePoints, true);
  const double small = LetterHeight(canvas, kHeaderSmallPoints, false);
  const auto lefts = HeaderLineLefts();
  const auto tops = HeaderLineTops(large, small);
  canvas.SetForeColor(kSheetTextGrey);
  for (int i = 0; i < kHeaderLineCount; ++i) {
    if (!lines[i].text) continue;  // without times there is no resolution line; the lines below keep their place
    canvas.SetFontSize(lines[i].points);
    canvas.SetFontBold(lines[i].bold);
    PrintText(canvas, lefts[i], tops[i], *lines[i].text);
  }
}

// The time in dark grey one pixel down and right of the same time in white.
void DrawLabel(DrawingSurface& canvas, SheetPoint cell, const std::string& label) {
  canvas.SetFontSize(kLabelPoints);
  canvas.SetFontBold(true);
  const SheetPoint shadow = LabelShadowAt(cell), face = LabelFaceAt(cell);
  canvas.SetForeColor(kSheetTextGrey);
  PrintText(canvas, double(shadow.x), double(shadow.y), label);
  canvas.SetForeColor(kLabelFaceWhite);
  PrintText(canvas, double(face.x), double(face.y), label);
}

void DrawCell(DrawingSurface& canvas, const SheetInput& input, SheetPoint cell, size_t slot, bool thousandths) {
  PictureObject* thumbnail =
      input.thumbnails && slot < input.thumbnails->size() ? &(*input.thumbnails)[slot] : nullptr;
  if (thumbnail) canvas.PaintPicture(*thumbnail, double(cell.x), double(cell.y), input.cellWidth, input.cellHeight);
  if (input.durationMilliseconds && input.cellTimes && slot < input.cellTimes->size()) {
    if (const auto time = (*input.cellTimes)[slot]) DrawLabel(canvas, cell, CellLabel(*time, thousandths));
  }
  if (thumbnail) thumbnail->Release();
}

// Row by row, left to right; the strip reports cell j as step j + 2 of N + 4.
void DrawCells(DrawingSurface& canvas, const SheetInput& input, DrawingSurface& strip) {
  const int64_t cells = int64_t(input.columns) * input.rows;
  // Cells less than a second apart get thousandths, so that their labels differ.
  const bool thousandths = input.durationMilliseconds && LabelsNeedThousandths(*input.durationMilliseconds, cells);
  size_t slot = 0;
  for (int64_t row = 1; row <= input.rows; ++row) {
    for (int64_t column = 1; column <= input.columns; ++column) {
      DrawCell(canvas, input, CellOrigin(column, row, input.cellWidth, input.cellHeight), slot, thousandths);
      ++slot;
      ProgressStrip(strip, static_cast<int32_t>(slot + 2), static_cast<int32_t>(cells + 4),
                    QString::fromLatin1(kCellCaption));
    }
  }
}

}  // namespace

void ComposeSheet(DrawingSurface& canvas, const SheetInput& input, DrawingSurface& strip) {
  const SheetSize size = SheetSizeFor(input.columns, input.rows, input.cellWidth, input.cellHeight);
  const bool fits = SheetFits(input.columns, input.rows, input.cellWidth, input.cellHeight);
  canvas.SetBackColor(kSheetBackColor);  // also clears whatever an earlier run drew
  // A sheet that no picture can hold is refused by the grab job before any
  // frame is taken; should one arrive here anyway, the canvas stays cleared.
  if (!fits) return;
  PrepareCanvas(canvas, size);
  DrawHeader(canvas, input);
  DrawCells(canvas, input, strip);
}

}  // namespace stillreel

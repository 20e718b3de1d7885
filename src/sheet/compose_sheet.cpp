#include "sheet/compose_sheet.h"

#include <QString>

#include <array>
#include <optional>

#include "common/message_catalogue.h"
#include "sheet/sheet_layout.h"
#include "sheet/sheet_style.h"
#include "sheet/sheet_texts.h"
#include "surface/drawing_surface.h"
#include "surface/progress_strip.h"

namespace stillreel {
namespace {

constexpr const char* kMeasuredLetter = "M";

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

void DrawCell(DrawingSurface& canvas, const SheetInput& input, SheetPoint cell, PictureObject* thumbnail,
              std::optional<int32_t> time, bool thousandths) {
  if (thumbnail) canvas.PaintPicture(*thumbnail, double(cell.x), double(cell.y), input.cellWidth, input.cellHeight);
  if (input.durationMilliseconds && time) DrawLabel(canvas, cell, CellLabel(*time, thousandths));
  if (thumbnail) thumbnail->Release();
}

}  // namespace

SheetPainter::SheetPainter(DrawingSurface& canvas, const SheetInput& input) : canvas_(canvas), input_(input) {
  const int64_t cells = int64_t(input.columns) * input.rows;
  // Cells less than a second apart get thousandths, so that their labels differ.
  thousandths_ = input.durationMilliseconds && LabelsNeedThousandths(*input.durationMilliseconds, cells);
}

bool SheetPainter::Begin() {
  const SheetSize size = SheetSizeFor(input_.columns, input_.rows, input_.cellWidth, input_.cellHeight);
  fits_ = SheetFits(input_.columns, input_.rows, input_.cellWidth, input_.cellHeight);
  canvas_.SetBackColor(kSheetBackColor);  // also clears whatever an earlier run drew
  // A sheet that no picture can hold is refused by the grab job before any
  // frame is taken; should one arrive here anyway, the canvas stays cleared.
  if (!fits_) return false;
  PrepareCanvas(canvas_, size);
  DrawHeader(canvas_, input_);
  return true;
}

void SheetPainter::PaintCell(size_t slot, PictureObject* picture, std::optional<int32_t> time) {
  if (!fits_ || input_.columns < 1) return;
  const auto columns = static_cast<size_t>(input_.columns);
  const SheetPoint cell = CellOrigin(static_cast<int64_t>(slot % columns) + 1, static_cast<int64_t>(slot / columns) + 1,
                                     input_.cellWidth, input_.cellHeight);
  DrawCell(canvas_, input_, cell, picture, time, thousandths_);
}

void SheetPainter::ReportCell(size_t slot, DrawingSurface& strip) const {
  const int64_t cells = int64_t(input_.columns) * input_.rows;
  ProgressStrip(strip, static_cast<int32_t>(slot + 3), static_cast<int32_t>(cells + 4),
                QString::fromUtf8(CatalogueText(MessageId::CreateCaption)));
}

}  // namespace stillreel

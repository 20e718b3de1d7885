/*
 * Computes where everything on the sheet goes from the cell counts, cell size and font heights
 * alone. SheetSizeFor and CellOrigin share one step, cell plus gap, so a change to either must be
 * made in both or the cells no longer fill the sheet.
 */
#include "sheet/sheet_layout.h"

#include "common/numbers.h"
#include "common/picture_limits.h"

namespace stillreel {

// For 3 x 2 cells of 160 x 90 this gives 165 * 3 + 5 = 500 by 95 * 2 + 5 + 90 = 285.
SheetSize SheetSizeFor(int64_t columns, int64_t rows, int64_t cellWidth, int64_t cellHeight) {
  return {(cellWidth + kSheetGap) * columns + kSheetGap,
          (cellHeight + kSheetGap) * rows + kSheetGap + kSheetHeaderHeight};
}

bool SheetFits(int64_t columns, int64_t rows, int64_t cellWidth, int64_t cellHeight) {
  // Each factor is a 32-bit value from the job, so the products stay far inside 64 bits.
  const SheetSize size = SheetSizeFor(columns, rows, cellWidth, cellHeight);
  return PictureSizeFits(size.width, size.height);
}

SheetPoint CellOrigin(int64_t column, int64_t row, int64_t cellWidth, int64_t cellHeight) {
  return {(cellWidth + kSheetGap) * (column - 1) + kSheetGap,
          (cellHeight + kSheetGap) * (row - 1) + kSheetGap + kSheetHeaderHeight};
}

SheetPoint LabelFaceAt(SheetPoint cell) { return {cell.x + kLabelFaceOffset, cell.y + kLabelFaceOffset}; }

std::array<int, kHeaderLineCount> HeaderLineLefts() {
  const int indented = kHeaderTextLeft + kHeaderIndent;
  return {kHeaderTextLeft, indented, kHeaderTextLeft, indented, indented};
}

// Each top builds on the rounded one before it: heights of 13.5 and 11.5 give 15, 28, 44, 58 and
// 70.
std::array<int, kHeaderLineCount> HeaderLineTops(double largeLineHeight, double smallLineHeight) {
  auto below = [](int top, double advance) { return static_cast<int>(RoundHalfEven(top + advance)); };
  std::array<int, kHeaderLineCount> tops{};
  tops[0] = kHeaderTextTop;
  tops[1] = below(tops[0], largeLineHeight);
  tops[2] = below(tops[1], smallLineHeight + kHeaderExtraGap);
  tops[3] = below(tops[2], largeLineHeight);
  tops[4] = below(tops[3], smallLineHeight);
  return tops;
}

}  // namespace stillreel

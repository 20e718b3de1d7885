#pragma once
// The contact sheet's geometry: a header band of five text lines over C x R
// cells of W x H pixels with 5-pixel gaps around and between them. Pure
// arithmetic in 64 bits, so that any grid from a settings file or command line
// can be sized (and refused) before a single frame is taken. Negative and zero
// counts follow the same formulas: 0 x 0 cells is a 5 x 95 sheet of header
// alone, and a negative count gives a side of zero or less, which no picture
// can have.
#include <array>
#include <cstdint>

namespace stillreel {

inline constexpr int64_t kSheetGap = 5;           // left of, above and between cells; right of and below the grid
inline constexpr int64_t kSheetHeaderHeight = 90;  // the band above the grid
inline constexpr int kHeaderTextLeft = 25;         // x of header lines 1 and 3
inline constexpr int kHeaderIndent = 10;           // lines 2, 4 and 5 start this much further right
inline constexpr int kHeaderTextTop = 15;          // y of header line 1
inline constexpr int kHeaderExtraGap = 5;          // added below line 2 only
inline constexpr int kLabelFaceOffset = 2;         // label face at cell x + 2, y + 2
inline constexpr int kLabelOutlineWidth = 1;       // the dark ring around the label's face
inline constexpr int kHeaderLineCount = 5;

struct SheetSize {
  int64_t width = 0, height = 0;
};

struct SheetPoint {
  int64_t x = 0, y = 0;
  friend bool operator==(const SheetPoint&, const SheetPoint&) = default;
};

// (W + gap) x C + gap by (H + gap) x R + gap + header height.
SheetSize SheetSizeFor(int64_t columns, int64_t rows, int64_t cellWidth, int64_t cellHeight);

// Whether the sheet is a picture the program can make: both sides positive and
// within the limits of common/picture_limits.h.
bool SheetFits(int64_t columns, int64_t rows, int64_t cellWidth, int64_t cellHeight);

// Top-left corner of cell (column, row), both counted from 1.
SheetPoint CellOrigin(int64_t column, int64_t row, int64_t cellWidth, int64_t cellHeight);
SheetPoint LabelFaceAt(SheetPoint cell);

// Left edges of the five header lines.
std::array<int, kHeaderLineCount> HeaderLineLefts();

// Tops of the five header lines, given TextHeight("M") in the large bold font
// (lines 1 and 3) and in the small regular font (lines 2, 4 and 5). Each line
// starts below the previous one by the height of an "M" in that previous line's
// font (plus the extra gap after line 2), rounded half to even.
std::array<int, kHeaderLineCount> HeaderLineTops(double largeLineHeight, double smallLineHeight);

}  // namespace stillreel

#pragma once
// The contact sheet: a 90-pixel header band of five text lines over C x R cells
// of W x H pixels with 5-pixel gaps, each cell's time printed over its corner.
#include <cstdint>
#include <optional>
#include <string>

#include "picture/picture_object.h"

namespace stillreel {

class DrawingSurface;

struct SheetInput {
  int32_t columns = 0, rows = 0;
  int32_t cellWidth = 0, cellHeight = 0;
  std::string inputPath;
  int32_t fileWidth = 0, fileHeight = 0;
  // From the first frame's start to the last frame's end; nothing when the
  // video has no usable times (no resolution line then).
  std::optional<int32_t> durationMilliseconds;
};

// The sheet drawn cell by cell as the pictures arrive, so that a job holds
// one cell's picture at a time rather than all of them; the strip's reports
// come apart from the drawing.
class SheetPainter {
 public:
  SheetPainter(DrawingSurface& canvas, const SheetInput& input);
  // Clears the canvas, sizes it and draws the header. False for a sheet no
  // picture can hold: the canvas stays cleared and PaintCell draws nothing.
  bool Begin();
  // The cell of the slot (0-based, row by row): its picture (none: the cell
  // stays blank), released once drawn, and its time's label.
  void PaintCell(size_t slot, PictureObject* picture, std::optional<int32_t> time);
  // The strip's report of the slot's cell: step slot + 3 of N + 4.
  void ReportCell(size_t slot, DrawingSurface& strip) const;

 private:
  DrawingSurface& canvas_;
  SheetInput input_;
  bool thousandths_ = false;
  bool fits_ = false;
};

}  // namespace stillreel

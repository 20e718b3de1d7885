#pragma once
// A whole contact sheet from pictures already at hand, for the sheet's tests
// and the sample sheet: each slot painted in turn, then its cell reported on
// the strip (step slot + 3 of N + 4), as a job does when its frames come in
// slot order.
#include <cstddef>
#include <optional>
#include <vector>

#include "picture/picture_object.h"
#include "sheet/compose_sheet.h"

namespace stillreel::test_support {

// thumbnails: slots 1..N at [0..N-1] (missing ones and nullptr leave the cell
// blank), each released once painted; times: each cell's frame time after the
// first frame in milliseconds, same order (missing or nothing: no label).
inline void ComposeWholeSheet(DrawingSurface& canvas, const SheetInput& input, std::vector<PictureObject>* thumbnails,
                              const std::vector<std::optional<int32_t>>* times, DrawingSurface& strip) {
  SheetPainter painter(canvas, input);
  if (!painter.Begin()) return;
  const size_t cells = input.columns > 0 && input.rows > 0 ? size_t(input.columns) * size_t(input.rows) : 0;
  for (size_t slot = 0; slot < cells; ++slot) {
    PictureObject* thumbnail = thumbnails && slot < thumbnails->size() ? &(*thumbnails)[slot] : nullptr;
    std::optional<int32_t> time;
    if (times && slot < times->size()) time = (*times)[slot];
    painter.PaintCell(slot, thumbnail, time);
    painter.ReportCell(slot, strip);
  }
}

}  // namespace stillreel::test_support

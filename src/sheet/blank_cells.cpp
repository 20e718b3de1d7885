/*
 * Keeps each blank cell's picture here and its candidates in the search, under the same cell
 * number, until the picture is painted or dropped.
 */
#include "sheet/blank_cells.h"

#include <utility>

namespace stillreel {

void HeldBlankCells::Hold(size_t cell, PictureObject picture, std::optional<int32_t> time,
                          std::vector<int64_t> candidates) {
  held_[cell] = Held{std::move(picture), time};
  search_.Add(cell, std::move(candidates));
}

void HeldBlankCells::PaintRest(SheetPainter& painter) {
  for (auto& [cell, held] : held_) painter.PaintCell(cell, &held.picture, held.time);
  held_.clear();
}

}  // namespace stillreel

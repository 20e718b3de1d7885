#pragma once
// A sheet's blank cells, held back while the job fetches the other slots:
// each keeps its slot's picture and label, to be painted only when no frame
// near the slot does better (sheet/blank_search.h).
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "picture/picture_object.h"
#include "sheet/blank_search.h"
#include "sheet/compose_sheet.h"

namespace stillreel {

class HeldBlankCells {
 public:
  HeldBlankCells(FrameSource& source, int32_t videoWidth, int32_t videoHeight)
      : search_(source, videoWidth, videoHeight) {}

  bool IsBlankFrame(const clsDIB& frame) const { return search_.IsBlankFrame(frame); }
  // Cell (from 0), its slot's picture and label, and its candidates nearest first.
  void Hold(size_t cell, PictureObject picture, std::optional<int32_t> time, std::vector<int64_t> candidates);

  // take(cell, dib, moved) for each cell whose candidate is not blank; the
  // cell is then done, and its slot's picture let go, when take returns true.
  template <typename Take>
  void Search(Take&& take) {
    search_.Search([&](size_t cell, const uint8_t* dib, const MovedFrame& moved) {
      if (take(cell, dib, moved)) held_.erase(cell);
    });
  }

  // The slots' pictures of the cells still held, in cell order.
  void PaintRest(SheetPainter& painter);

 private:
  struct Held {
    PictureObject picture;
    std::optional<int32_t> time;
  };
  BlankCells search_;
  std::map<size_t, Held> held_;
};

}  // namespace stillreel

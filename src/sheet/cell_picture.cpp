#include "sheet/cell_picture.h"

#include <QImage>

#include <cstdint>

namespace stillreel {

// 24-bit rows, bottom-up, each padded to 4 bytes, read as they are.
PictureObject CellPictureOf(const clsDIB& frame, const SizePair& cell) {
  if (frame.BitCount() != 24 || frame.Compression() != 0 || frame.Width() != cell.first ||
      frame.Height() != cell.second || cell.first < 1 || cell.second < 1)
    return PictureObject{};
  const int64_t stride = (int64_t{cell.first} * 3 + 3) / 4 * 4;
  if (!frame.PointerToBits() || frame.SizeImage() < stride * cell.second) return PictureObject{};
  const QImage rows(frame.PointerToBits(), cell.first, cell.second, static_cast<qsizetype>(stride),
                    QImage::Format_BGR888);
  return PictureObject(rows.mirrored(false, true));  // a copy, top-down
}

}  // namespace stillreel

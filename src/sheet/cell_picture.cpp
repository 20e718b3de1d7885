#include "sheet/cell_picture.h"

#include <QImage>

#include <cstdint>

namespace stillreel {

// 24-bit rows, bottom-up, each padded to 4 bytes, read as they are, and
// written here as the picture's own 32-bit rows: Qt's conversion of an image
// this size hands its rows to a pool of threads, and waits for ever for one
// that cannot start (a thumbnail under its memory limit).
PictureObject CellPictureOf(const clsDIB& frame, const SizePair& cell) {
  if (frame.BitCount() != 24 || frame.Compression() != 0 || frame.Width() != cell.first ||
      frame.Height() != cell.second || cell.first < 1 || cell.second < 1)
    return PictureObject{};
  const int64_t stride = (int64_t{cell.first} * 3 + 3) / 4 * 4;
  if (!frame.PointerToBits() || frame.SizeImage() < stride * cell.second) return PictureObject{};
  QImage picture(cell.first, cell.second, QImage::Format_RGB32);
  if (picture.isNull()) return PictureObject{};
  for (int32_t y = 0; y < cell.second; ++y) {
    const uint8_t* bgr = frame.PointerToBits() + (int64_t{cell.second} - 1 - y) * stride;  // top-down
    auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int32_t x = 0; x < cell.first; ++x, bgr += 3) out[x] = qRgb(bgr[2], bgr[1], bgr[0]);
  }
  return PictureObject(std::move(picture));
}

}  // namespace stillreel

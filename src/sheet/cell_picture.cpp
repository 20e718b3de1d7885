#include "sheet/cell_picture.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <optional>

namespace stillreel {
namespace {

constexpr uint32_t kBlack = 0x000000;

// The frame as a picture when it came at the cell size: 24-bit rows,
// bottom-up, each padded to 4 bytes, read as they are.
std::optional<PictureObject> PictureOfCellFrame(const clsDIB& dib, const SizePair& cell) {
  if (dib.BitCount() != 24 || dib.Compression() != 0 || dib.Width() != cell.first || dib.Height() != cell.second ||
      cell.first < 1 || cell.second < 1)
    return std::nullopt;
  const int64_t stride = (int64_t{cell.first} * 3 + 3) / 4 * 4;
  if (!dib.PointerToBits() || dib.SizeImage() < stride * cell.second) return std::nullopt;
  const QImage rows(dib.PointerToBits(), cell.first, cell.second, static_cast<qsizetype>(stride),
                    QImage::Format_BGR888);
  PictureObject picture(rows.mirrored(false, true));  // a copy, top-down
  if (picture.IsEmpty()) return std::nullopt;
  return picture;
}

}  // namespace

PictureObject CellPictureOf(const clsDIB& frame, SizePair& cell, const std::string& name, ImagingToken* token) {
  if (std::optional<PictureObject> picture = PictureOfCellFrame(frame, cell)) return std::move(*picture);
  const std::string frameFile = frame.FileBytes();
  const QByteArray file = QByteArray::fromRawData(frameFile.data(), static_cast<qsizetype>(frameFile.size()));
  auto picture = LoadPictureFittedFromBytes(file, name, cell.first, cell.second, kBlack, true, token);
  return picture ? std::move(*picture) : PictureObject{};
}

}  // namespace stillreel

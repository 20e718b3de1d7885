// GIF through giflib: the picture is reduced to a 256-colour palette with
// giflib's median-cut quantiser, then written as one LZW-compressed image.
#include <gif_lib.h>

#include <array>
#include <memory>
#include <vector>

#include "picture/encoded_output.h"

namespace stillreel {
namespace {

constexpr int kGifPaletteSize = 256;
constexpr int kGifColourResolution = 8;  // bits per primary in the palette
constexpr int kGifMaxSide = 65535;       // the format's 16-bit sizes
constexpr int kGifBackgroundIndex = 0;

// Closes the writer on every early return; the close error is dropped there because an earlier
// failure is already being reported.
struct GifWriterCloser {
  void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
using GifWriterPtr = std::unique_ptr<GifFileType, GifWriterCloser>;

struct ColourMapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMapPtr = std::unique_ptr<ColorMapObject, ColourMapDeleter>;

// giflib calls this for its output. UserData is the device pointer given to EGifOpen, and the
// count goes back unchanged, so a short write or -1 reaches giflib as a mismatch with length.
int WriteToDevice(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* device = static_cast<QIODevice*>(gif->UserData);
  return static_cast<int>(device->write(reinterpret_cast<const char*>(bytes), length));
}

std::string GifFailure(const char* step, int errorCode) {
  const char* reason = GifErrorString(errorCode);
  return std::string(step) + ": " + (reason ? reason : "unknown GIF error");
}

// The picture's pixels as palette indexes, with the palette they index.
struct IndexedPicture {
  // One byte per pixel, row after row without padding, so row y starts at y * width.
  std::vector<GifByteType> indexes;
  std::array<GifColorType, kGifPaletteSize> palette{};
};

// Splits the picture into three planes because giflib's quantiser takes each primary separately.
// The rows must already be 32-bit QRgb, which WriteGif ensures by converting first. In a picture 4
// wide, x = 1 in row 2 lands at 2 * 4 + 1 = 9.
std::optional<IndexedPicture> ReduceColours(const QImage& image) {
  const auto width = static_cast<size_t>(image.width());
  const size_t pixels = width * static_cast<size_t>(image.height());
  std::vector<GifByteType> red(pixels), green(pixels), blue(pixels);
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (size_t x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * width + x;
      red[at] = static_cast<GifByteType>(qRed(row[x]));
      green[at] = static_cast<GifByteType>(qGreen(row[x]));
      blue[at] = static_cast<GifByteType>(qBlue(row[x]));
    }
  }
  IndexedPicture indexed;
  indexed.indexes.resize(pixels);
  // In and out: giflib reads the wanted number of colours and overwrites it with the number it
  // used, so the constant cannot be passed directly.
  int paletteSize = kGifPaletteSize;  // entries past the colours used stay black
  if (GifQuantizeBuffer(static_cast<unsigned>(image.width()), static_cast<unsigned>(image.height()), &paletteSize,
                        red.data(), green.data(), blue.data(), indexed.indexes.data(),
                        indexed.palette.data()) == GIF_ERROR)
    return std::nullopt;
  return indexed;
}

// giflib needs this order: screen descriptor, image descriptor, exactly height rows, then close.
// Any failure returns at once and the two owners free what was made.
EncodeFailure WriteIndexed(const IndexedPicture& indexed, int width, int height, QIODevice& device) {
  int errorCode = 0;
  GifWriterPtr gif(EGifOpen(&device, WriteToDevice, &errorCode));
  if (!gif) return GifFailure("opening the GIF writer", errorCode);
  // giflib makes a map only for a power-of-two count, so all 256 entries are passed even when
  // fewer are used.
  ColourMapPtr palette(GifMakeMapObject(kGifPaletteSize, indexed.palette.data()));
  if (!palette) return "the GIF palette could not be made";
  // The palette goes into the screen descriptor, and the null map in the image descriptor makes
  // the image use it. The false means not interlaced, so rows follow from top to bottom.
  if (EGifPutScreenDesc(gif.get(), width, height, kGifColourResolution, kGifBackgroundIndex, palette.get()) ==
          GIF_ERROR ||
      EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR)
    return GifFailure("writing the GIF header", gif->Error);
  for (int y = 0; y < height; ++y) {
    // EGifPutLine wants a non-const row because it masks the indexes to the palette's depth; at
    // 256 colours that is 8 bits and changes nothing.
    auto* row = const_cast<GifByteType*>(indexed.indexes.data() + static_cast<size_t>(y) * width);
    if (EGifPutLine(gif.get(), row, width) == GIF_ERROR) return GifFailure("writing the GIF pixels", gif->Error);
  }
  // Closing frees the writer, so ownership is released first to avoid a second close, and the
  // error comes through errorCode because gif->Error is gone by then.
  if (EGifCloseFile(gif.release(), &errorCode) == GIF_ERROR) return GifFailure("finishing the GIF file", errorCode);
  return std::nullopt;
}

}  // namespace

EncodeFailure WriteGif(const QImage& image, QIODevice& device) {
  // Checked before any conversion or output, so an oversized picture leaves the device untouched.
  if (image.width() > kGifMaxSide || image.height() > kGifMaxSide) return "the picture is too large for a GIF file";
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const std::optional<IndexedPicture> indexed = ReduceColours(rgb);
  if (!indexed) return "the colours could not be reduced to a GIF palette";
  return WriteIndexed(*indexed, rgb.width(), rgb.height(), device);
}

}  // namespace stillreel

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>

#include "picture/bicubic_scaler.h"
#include "picture/image_reader_limit.h"
#include "picture/letterbox.h"
#include "picture/picture_io.h"
#include "common/picture_limits.h"

namespace stillreel {
namespace {

constexpr int32_t kOwnSize = -1;  // a target side of -1 asks for the image's own size

std::optional<PictureObject> FailLoad(const std::string& path, PictureLoadError* error) {
  if (error) *error = PictureLoadError{kPictureLoadErrorNumber, kPictureLoadErrorSource, kPictureLoadErrorText + path};
  return std::nullopt;
}

// Decodes the whole image, by its content rather than its name. A null image
// when it cannot be decoded or is larger than the program accepts (checked
// from the header first, before anything is allocated).
QImage DecodeImage(QIODevice& device) {
  RaiseImageReaderLimit();
  QImageReader reader(&device);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(false);  // the file's own pixels and size, as stored
  const QSize declared = reader.size();
  if (declared.isValid() && !PictureSizeFits(declared.width(), declared.height())) return {};
  QImage image;
  if (!reader.read(&image) || !PictureSizeFits(image.width(), image.height())) return {};
  return image;
}

QImage DecodeImageBytes(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  return DecodeImage(buffer);
}

// backColor is 0x00BBGGRR, red in the low byte.
QRgb ColourFromBgr(uint32_t backColor) {
  return qRgb(static_cast<int>(backColor & 0xFF), static_cast<int>((backColor >> 8) & 0xFF),
              static_cast<int>((backColor >> 16) & 0xFF));
}

// The image as opaque 32-bit RGB. A picture with transparency is first laid
// over the background colour, as drawing it onto the filled bitmap would do.
QImage OpaqueOver(QImage image, QRgb background) {
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
  QImage opaque(image.size(), QImage::Format_RGB32);
  if (opaque.isNull()) return opaque;
  opaque.fill(background);
  QPainter painter(&opaque);
  painter.drawImage(0, 0, image);
  return opaque;
}

PictureObject CreateFilledBitmap(int32_t width, int32_t height, QRgb background) {
  return PictureObject::Filled(width, height, background);
}

bool DrawImageFitted(const QImage& image, PictureObject& picture, bool keepAspect, ImagingToken* token) {
  const LetterboxRect into = keepAspect ? FitLetterbox(image.width(), image.height(), picture.Width(), picture.Height())
                                        : LetterboxRect{0, 0, picture.Width(), picture.Height()};
  if (into.w < 1 || into.h < 1) return false;  // too thin to show at this size
  std::unique_ptr<ImagingToken> ownToken;
  if (!token) {
    ownToken = std::make_unique<ImagingToken>();
    token = ownToken.get();
  }
  return DrawScaledBicubic(image, picture.MutableImage(), into, *token);
}

std::optional<PictureObject> LoadFitted(QImage image, const std::string& name, int32_t& width, int32_t& height,
                                        uint32_t backColor, bool keepAspect, ImagingToken* token,
                                        PictureLoadError* error) {
  if (image.isNull()) return FailLoad(name, error);
  if (width == kOwnSize || height == kOwnSize) {
    width = image.width();
    height = image.height();
  }
  if (!PictureSizeFits(width, height)) return FailLoad(name, error);

  const QRgb background = ColourFromBgr(backColor);
  const QImage opaque = OpaqueOver(std::move(image), background);
  PictureObject picture = CreateFilledBitmap(width, height, background);
  if (opaque.isNull() || picture.IsEmpty()) return FailLoad(name, error);
  if (!DrawImageFitted(opaque, picture, keepAspect, token)) return FailLoad(name, error);
  return picture;
}

}  // namespace

std::optional<PictureObject> LoadPictureFittedFromBytes(const QByteArray& bytes, const std::string& name,
                                                        int32_t& width, int32_t& height, uint32_t backColor,
                                                        bool keepAspect, ImagingToken* token,
                                                        PictureLoadError* error) {
  return LoadFitted(DecodeImageBytes(bytes), name, width, height, backColor, keepAspect, token, error);
}

}  // namespace stillreel

namespace stillreel {

std::optional<PictureObject> FitPictureImage(QImage image, const std::string& name, int32_t& width,
                                             int32_t& height, uint32_t backColor, bool keepAspect,
                                             ImagingToken* token, PictureLoadError* error) {
  if (!image.isNull() && !PictureSizeFits(image.width(), image.height())) image = QImage();
  return LoadFitted(std::move(image), name, width, height, backColor, keepAspect, token, error);
}

}  // namespace stillreel

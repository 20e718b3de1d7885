#pragma once
// Saving a picture with the encoder a format text selects, and loading an
// image file into a picture of an exact size, fitted on a background colour
// with a high-quality bicubic filter that widens when shrinking.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>

#include "picture/imaging_token.h"
#include "picture/picture_object.h"

namespace stillreel {

// What a group of loads shares (the scaler contexts of one frame's two loads);
// freed by StopImaging. Defined in imaging_token.h so that callers can hold one.
std::unique_ptr<ImagingToken> StartImaging();
void StopImaging(std::unique_ptr<ImagingToken> token);

// Format text, compared exactly: ".jpg", ".png", ".gif", ".tiff", ".bmp".
// Any failure shows the picture-save failure box and gives false; the target is
// replaced only by a complete file, and a link there is replaced rather than
// written through. savedBytes (when given) receives the file's bytes, empty
// after a failure. JPEG and PNG pictures carry the mark of our own pictures
// (picture/picture_mark.h) and, when record is not empty, the record inside.
//
// The failure box ("错误") gives one of these numbers with a description.
inline constexpr int kSaveErrorUnknownFormat = 5;  // a format text outside the table
inline constexpr int kSaveErrorCannotWrite = 75;   // the file could not be created or fully written
inline constexpr int kSaveErrorNoPicture = 91;     // an empty picture: nothing to save
// A quality above kMaxJpegQuality is saved at kMaxJpegQuality.
inline constexpr int kMaxJpegQuality = 100;
// The TIFF arguments: compression (kTiffCompressionNone or kTiffCompressionLzw)
// and colour depth in bits per pixel (kTiffDepthRgb or kTiffDepthRgba); any
// other value makes the save fail as a file that cannot be written.
inline constexpr int32_t kTiffCompressionLzw = 2;
inline constexpr int32_t kTiffCompressionNone = 6;
inline constexpr int32_t kTiffDepthRgb = 24;
inline constexpr int32_t kTiffDepthRgba = 32;
bool SavePictureToFile(const PictureObject& picture, const std::string& path, const std::string& format,
                       uint8_t quality, int32_t tiffColorDepth, int32_t tiffCompression,
                       QByteArray* savedBytes = nullptr, std::string_view record = {});

inline constexpr int kPictureLoadErrorNumber = 999;
inline constexpr const char* kPictureLoadErrorSource = "GDI+ Module";
inline constexpr const char* kPictureLoadErrorText = "Error loading picture ";

struct PictureLoadError {
  int number = kPictureLoadErrorNumber;
  std::string source = kPictureLoadErrorSource;
  std::string description;  // "Error loading picture " + path
};

// width and height are read and may be written: when either is -1 both become
// the image's own size. backColor is 0x00BBGGRR. The file is opened by its
// path's bytes and closed on return.
// An unreadable file, a target side of 0 or below (other than -1), a target or
// image larger than picture_limits.h allows, or an image too thin to cover one
// pixel at the fitted size all fail the load: no picture, and *error (when
// given) filled in. Without a token the call makes its own scalers.
std::optional<PictureObject> LoadPictureFitted(const std::string& path, int32_t& width, int32_t& height,
                                               uint32_t backColor, bool keepAspect,
                                               ImagingToken* token = nullptr,
                                               PictureLoadError* error = nullptr);
// The same load from the bytes of an image file held in memory; name stands
// for the file in *error.
std::optional<PictureObject> LoadPictureFittedFromBytes(const QByteArray& bytes, const std::string& name,
                                                        int32_t& width, int32_t& height, uint32_t backColor,
                                                        bool keepAspect, ImagingToken* token = nullptr,
                                                        PictureLoadError* error = nullptr);
// The same fit of an image already decoded (a picture in memory, such as a
// composed sheet); name stands for it in *error.
std::optional<PictureObject> FitPictureImage(QImage image, const std::string& name, int32_t& width,
                                             int32_t& height, uint32_t backColor, bool keepAspect,
                                             ImagingToken* token = nullptr, PictureLoadError* error = nullptr);

}  // namespace stillreel

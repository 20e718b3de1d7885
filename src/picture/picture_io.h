#pragma once
// Saving a picture with the encoder a format text selects, and loading an
// image file's bytes into a picture of an exact size, fitted on a background
// colour with a high-quality bicubic filter that widens when shrinking.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QImage>

#include "common/job_error.h"
#include "picture/imaging_token.h"
#include "picture/picture_object.h"

namespace stillreel {

// Format text, compared exactly: ".jpg", ".png", ".webp" (the names of
// common/picture_format.h give these).
// Any failure gives MessageId::SaveFailed, for the caller to show; the target
// is replaced only by a complete file, and a link there is replaced rather than
// written through. savedBytes (when given) receives the file's bytes, empty
// after a failure. Every picture carries the mark of our own pictures
// (picture/picture_mark.h) and, when record is not empty, the record inside.
//
// The failure ("错误") gives one of these numbers with a description.
inline constexpr int kSaveErrorUnknownFormat = 5;  // a format text outside the table
inline constexpr int kSaveErrorCannotWrite = 75;   // the file could not be created or fully written
inline constexpr int kSaveErrorNoPicture = 91;     // an empty picture: nothing to save
// A quality above kMaxJpegQuality is saved at kMaxJpegQuality; WebP's quality
// is the same number on its own scale (picture/encoded_output.h).
inline constexpr int kMaxJpegQuality = 100;
Status SavePictureToFile(const PictureObject& picture, const std::string& path, const std::string& format,
                         uint8_t quality, QByteArray* savedBytes = nullptr, std::string_view record = {});

// The bytes SavePictureToFile would write, for a caller that puts them
// somewhere itself; nothing, and the reason in *problem, when the picture is
// empty, the format outside the table or the encoder fails.
std::optional<std::string> EncodeMarkedPicture(const QImage& image, const std::string& format, uint8_t quality,
                                               std::string_view record, std::string* problem = nullptr);

inline constexpr int kPictureLoadErrorNumber = 999;
inline constexpr const char* kPictureLoadErrorSource = "GDI+ Module";
inline constexpr const char* kPictureLoadErrorText = "Error loading picture ";

struct PictureLoadError {
  int number = kPictureLoadErrorNumber;
  std::string source = kPictureLoadErrorSource;
  std::string description;  // "Error loading picture " + path
};

// The bytes of an image file held in memory, decoded by their content; name
// stands for the file in *error. width and height are read and may be
// written: when either is -1 both become the image's own size. backColor is
// 0x00BBGGRR. Bytes that decode to no image, a target side of 0 or below
// (other than -1), a target or image larger than picture_limits.h allows, or
// an image too thin to cover one pixel at the fitted size all fail the load:
// no picture, and *error (when given) filled in. Without a token the call
// makes its own scalers.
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

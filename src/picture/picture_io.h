#pragma once
// Saving a picture with the encoder a format text selects, and loading an
// image file into a picture of an exact size, fitted on a background colour
// with a high-quality bicubic filter that widens when shrinking.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "picture/picture_object.h"

namespace stillreel {

// What a group of loads shares (the scaler contexts of one frame's two loads);
// freed by StopImaging.
class ImagingToken;
std::unique_ptr<ImagingToken> StartImaging();
void StopImaging(std::unique_ptr<ImagingToken> token);

// Format text, compared exactly: ".jpg", ".png", ".gif", ".tiff", ".bmp".
// Any failure shows the picture-save failure box and gives false; the target is
// replaced only by a complete file.
bool SavePictureToFile(const PictureObject& picture, const std::string& path, const std::string& format,
                       uint8_t quality, int32_t tiffColorDepth, int32_t tiffCompression);

struct PictureLoadError {
  int number = 999;
  std::string source = "GDI+ Module";
  std::string description;  // "Error loading picture " + path
};

// width and height are read and may be written: when either is -1 both become
// the image's own size. backColor is 0x00BBGGRR. The file is closed on return.
std::optional<PictureObject> LoadPictureFitted(const std::string& path, int32_t& width, int32_t& height,
                                               uint32_t backColor, bool keepAspect,
                                               ImagingToken* token = nullptr,
                                               PictureLoadError* error = nullptr);

}  // namespace stillreel

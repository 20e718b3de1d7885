#pragma once
// The encoders behind the picture saver. Each writes one whole picture file to
// an open device and reports whether it could; the saver decides where the
// bytes go (a temporary file that replaces the target only when complete).
#include <QIODevice>
#include <QImage>
#include <cstdint>
#include <optional>
#include <string>

namespace stillreel {

// Nothing when the picture was written, otherwise why it was not.
using EncodeFailure = std::optional<std::string>;

// quality 0 to 100 (the saver clamps higher values before this).
EncodeFailure WriteJpeg(const QImage& image, QIODevice& device, int quality);
EncodeFailure WritePng(const QImage& image, QIODevice& device);

}  // namespace stillreel

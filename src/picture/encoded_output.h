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

// The quality libwebp is given for a quality of 0 to 100 (higher values are
// clamped first, as for JPEG): WebP's own scale of 0 to 100, mapped so that a
// WebP picture looks as good as the JPEG of the same quality, only smaller.
inline constexpr int kWebpHighestQuality = 100;
float WebpQualityOf(int quality);
// quality 0 to 100, lossy.
EncodeFailure WriteWebp(const QImage& image, QIODevice& device, int quality);

}  // namespace stillreel

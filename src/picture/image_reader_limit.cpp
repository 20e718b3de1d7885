/*
 * Raises Qt's process-wide decode limit to what the largest accepted picture needs.
 */
#include "picture/image_reader_limit.h"

#include <QImageReader>
#include <cstdint>

#include "common/picture_limits.h"
#include "common/standalone.h"

namespace stillreel {
namespace {

constexpr int64_t kDecodedBytesPerPixel = 4;  // 32-bit RGB, the widest format the loads use
// Rounded up, so one byte over a whole megabyte still counts as another.
constexpr int kReaderLimitMegabytes =
    static_cast<int>((kMaxPicturePixels * kDecodedBytesPerPixel + kBytesPerMegabyte - 1) / kBytesPerMegabyte);

}  // namespace

void RaiseImageReaderLimit() {
  // A limit already high enough stays as it is.
  if (QImageReader::allocationLimit() < kReaderLimitMegabytes) QImageReader::setAllocationLimit(kReaderLimitMegabytes);
}

}  // namespace stillreel

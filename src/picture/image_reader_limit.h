#pragma once
// Qt refuses to decode an image whose pixels would take more than
// QImageReader::allocationLimit() megabytes, 128 by default: less than one 8K
// frame in 32-bit RGB. The program's own limits (common/picture_limits.h)
// are the ones that hold, so the reader's limit is raised to fit them.
namespace stillreel {

// Idempotent and cheap; called before every group of loads and every load.
void RaiseImageReaderLimit();

}  // namespace stillreel

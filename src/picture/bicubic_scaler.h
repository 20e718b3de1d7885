#pragma once
// Bicubic drawing of one picture into a rectangle of another, through the
// scaler library's bicubic filter, whose support widens with the shrink ratio
// (so a shrink prefilters instead of skipping pixels). Each colour channel is
// scaled as its own 8-bit plane: an RGB-to-RGB scale in that library would pass
// through YUV and move colours, while a plane scale keeps a flat colour exact.
#include <QImage>

#include "picture/imaging_token.h"
#include "picture/letterbox.h"

namespace stillreel {

// source and target are QImage::Format_RGB32; the rectangle lies inside the
// target and is not empty. Pixels outside it are left as they are. False when
// the scaler or its buffers cannot be made (nothing is drawn then).
bool DrawScaledBicubic(const QImage& source, QImage& target, const LetterboxRect& into, ImagingToken& token);

}  // namespace stillreel

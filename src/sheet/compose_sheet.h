#pragma once
// The contact sheet: a 90-pixel header band of five text lines over C x R cells
// of W x H pixels with 5-pixel gaps, each cell's time printed over its corner.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture_object.h"

namespace stillreel {

class DrawingSurface;

struct SheetInput {
  int32_t columns = 0, rows = 0;
  int32_t cellWidth = 0, cellHeight = 0;
  std::vector<PictureObject>* thumbnails = nullptr;  // slots 1..N at [0..N-1]; released as painted
  // Each cell's frame time after the first frame in milliseconds, same order;
  // nothing: no label.
  const std::vector<std::optional<int32_t>>* cellTimes = nullptr;
  std::string inputPath;
  int32_t fileWidth = 0, fileHeight = 0;
  // From the first frame's start to the last frame's end; nothing when the
  // video has no usable times (no resolution line then).
  std::optional<int32_t> durationMilliseconds;
};

void ComposeSheet(DrawingSurface& canvas, const SheetInput& input, DrawingSurface& strip);

}  // namespace stillreel

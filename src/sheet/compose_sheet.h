#pragma once
// The contact sheet: a 90-pixel header band of five text lines over C x R cells
// of W x H pixels with 5-pixel gaps, each cell's time printed over its corner.
#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture_object.h"

namespace stillreel {

class DrawingSurface;

struct SheetInput {
  int32_t columns = 0, rows = 0;
  int32_t cellWidth = 0, cellHeight = 0;
  std::vector<PictureObject>* thumbnails = nullptr;  // slots 1..N at [0..N-1]; released as painted
  const std::vector<int32_t>* stamps = nullptr;      // frame numbers, same order
  int16_t fps = 0;
  std::string inputPath;
  int32_t fileWidth = 0, fileHeight = 0, fileLength = 0;
};

void ComposeSheet(DrawingSurface& canvas, const SheetInput& input, DrawingSurface& strip);

}  // namespace stillreel

#pragma once
// A grid's cells one to a shot: the scan of the video for its cuts, reported
// on the strip, and the frames the cells show (sheet/shot_pick.h).
#include <cstdint>
#include <optional>
#include <vector>

#include "sheet/grab_request.h"
#include "sheet/shot_pick.h"

namespace stillreel {

class DrawingSurface;

// The cells' frames, in time order. Nothing when the scan was stopped, or
// when the video could not be scanned: that is told as a note on the picture
// (picture_notes.h), and the cells are then evenly spaced.
std::optional<std::vector<ShotCell>> FindShotCells(const GrabRequest& request, int64_t cells, DrawingSurface& strip);

}  // namespace stillreel

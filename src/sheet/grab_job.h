#pragma once
#include <string>

namespace stillreel {

class DrawingSurface;

enum class JobOutcome { Saved, Failed };

// Takes one still or the frames of a grid from the video at openPath, writes
// the picture as JPEG at outputPath, fills the preview and reports each stage
// on the strip. Reads the rest of the job from CurrentJob().
JobOutcome GrabJob(const std::string& openPath, const std::string& outputPath, DrawingSurface& canvas,
                   DrawingSurface& preview, DrawingSurface& strip);

}  // namespace stillreel

#pragma once
#include "sheet/grab_request.h"

namespace stillreel {

class DrawingSurface;

// Cancelled: stopped through common/cancellation.h; the output is untouched.
enum class JobOutcome { Saved, Failed, Cancelled };

// Takes one still or the frames of a grid from the video at the request's
// open path, writes the picture as JPEG at its output path, fills the preview
// and reports each stage on the strip.
// A failure of the job (other than a stop) is shown to the user here, and
// only here, from the error value its steps return.
JobOutcome GrabJob(const GrabRequest& request, DrawingSurface& canvas, DrawingSurface& preview,
                   DrawingSurface& strip);

}  // namespace stillreel

#pragma once
// The grab job's steps before its first frame: the refusals of a request that
// must not run, and the opening of the video step by step, yielding to the
// window between the steps. A job asked to stop fails as MessageId::Unreported.
#include <cstdint>
#include <string>

#include "common/job_error.h"
#include "sheet/grab_request.h"
#include "sheet/size_text.h"
#include "video/frame_source.h"

namespace stillreel {

// The opened video and what the job reads of it once.
struct GrabVideo {
  FrameSource source;  // released on every way out, in the stated order, by its destructor
  AviFileInfo fileInfo;  // dwLength is 0 until MeasureLength
  AviStreamInfo streamInfo;
};

// Lets the window work; false once the job has been asked to stop.
bool YieldToWindow();

// The failure of a job asked to stop, which nobody is told of.
JobError Stopped();

// The video as the user named it; the open path names the frame-server script.
const std::string& ShownPath(const GrabRequest& request);

// An output path that would overwrite the video, or that is no plain file;
// the same of the record's path beside it when a record is asked for.
Status CheckOutputPath(const GrabRequest& request);

// The cell size: the request's, or the video's own size for an empty text or
// a side of -1.
SizePair CellSizeFor(const GrabRequest& request, const AviFileInfo& info);

// A still or a sheet too large for a picture, and recorded times that are not
// one for each cell.
Status CheckSizes(const GrabRequest& request, const SizePair& grid, const AviFileInfo& info);

// The file (its frame rate read at once: a file that opens but gives no file
// info is told apart from one that does not open), its stream and a get-frame
// object; the length is not measured. Frames past the decoder's pixel limit
// fail as MessageId::FramesTooLarge before the get-frame open.
Status OpenVideo(GrabVideo& video, const GrabRequest& request);

// The exact frame count into video.fileInfo.dwLength.
Status MeasureLength(GrabVideo& video);

}  // namespace stillreel

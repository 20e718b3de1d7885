#pragma once
// The frames of a job: the still by time, a grid's cells by index (planned
// ahead, so the video layer decodes them while the job works) or at recorded
// times. Each frame fetched is noted for the record.
#include <cstdint>
#include <optional>
#include <vector>

#include "common/job_error.h"
#include "sheet/grab_opening.h"
#include "sheet/grab_record.h"
#include "sheet/grab_request.h"
#include "sheet/shot_pick.h"

namespace stillreel {

class FrameFetcher {
 public:
  FrameFetcher(GrabVideo& video, const GrabRequest& request, GrabRecord& record)
      : video_(video), request_(request), record_(record) {}

  // The frame on screen Position seconds after the file's start (the first
  // frame for a position before it), or at the one recorded time.
  Result<const uint8_t*> Still();

  // Announces the grid's count cells with this divisor and measures the
  // length. The workers start at once on the count the container states and
  // are set going again only when the exact count differs, so frame k is
  // always the k-th frame of the exact count. Cells at recorded times are
  // fetched by time and planned by nobody.
  Status PlanGrid(int64_t divisor, int64_t count);

  // Cell i (from 1): the frame at slot i's index, or the frame on screen at
  // the cell's recorded time, or the frame picked for it from its shot.
  Result<const uint8_t*> Cell(int64_t divisor, int64_t i);

  // Before PlanGrid: the grid's cells are these frames, one for each, in
  // their order (fetched by index, planned like evenly spaced ones).
  void UseShotCells(std::vector<ShotCell> cells) { shots_ = std::move(cells); }
  bool ByShots() const { return !shots_.empty(); }

 private:
  bool ByTime() const { return !request_.cellTimesMicroseconds.empty(); }
  Result<const uint8_t*> AtRecordedTime(int64_t microseconds);
  Result<const uint8_t*> AtIndex(int64_t index);
  // The still's failure when the instant lies outside the video, with the
  // video's length and the instant on the reason's lines; nothing otherwise.
  std::optional<JobError> StillOutsideTheVideo(int64_t microseconds);
  int64_t SlotMicroseconds(double x);
  int64_t FirstFrameMicroseconds();
  Result<const uint8_t*> AtUnevenSlot(int64_t divisor, int64_t i);

  // The video's own span, when its frames are not evenly spaced (see uneven_slots.h).
  std::optional<int64_t> unevenSpan_;

  GrabVideo& video_;
  const GrabRequest& request_;
  GrabRecord& record_;
  std::vector<ShotCell> shots_;
  std::optional<int64_t> firstFrameMicroseconds_;
};

// The frames a grid asks for, in the order it asks.
std::vector<int64_t> GridFrameIndexes(int32_t length, int64_t divisor, int64_t count);

}  // namespace stillreel

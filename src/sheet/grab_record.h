#pragma once
// The record a job writes beside its picture on request: what it noted of
// every cell as the frame came, and the video's facts once the picture is
// saved (record/sheet_record.h). The record goes inside the picture too.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/job_error.h"
#include "record/sheet_record.h"
#include "sheet/grab_opening.h"
#include "sheet/grab_request.h"
#include "sheet/shot_pick.h"
#include "sheet/size_text.h"

namespace stillreel {

class GrabRecord {
 public:
  explicit GrabRecord(const GrabRequest& request) : request_(request) {}

  // The frame the source just handed out, with the time its slot stands for;
  // nothing unless the request asks for the record.
  void NoteCell(FrameSource& source, int64_t slotMicroseconds);
  // Cell (from 0, as noted) shows another frame than its slot's, in place of
  // a blank one.
  void NoteMovedForBlank(size_t cell, int64_t frameIndex, int64_t timeMicroseconds);
  // The frame the source just handed out was picked from its shot: the
  // cell's slot is the frame's own time, and its shot's start and end are
  // given in the time base of the frame's time.
  void NoteShotCell(FrameSource& source, const ShotCell& shot);

  // Of a sheet's header: the characters no font could draw.
  void NoteHeaderMissingGlyphs(int32_t count) { headerMissingGlyphs_ = count; }

  // The record of the picture about to be saved, which goes inside it. The
  // length is measured here for a single still, which did not need it. Fails
  // as MessageId::RecordNotWritten.
  Result<SheetRecord> Make(GrabVideo& video, const SizePair& cell, const SizePair& grid) const;

  // After the picture was saved: its record beside it, replaced whole and
  // naming the picture (its bytes as written) by its size and hash. Fails as
  // MessageId::RecordNotWritten.
  Status WriteBeside(SheetRecord record, std::string_view picture) const;

 private:
  SheetRecord RecordFor(GrabVideo& video, const SizePair& cell, const SizePair& grid, int64_t frameCount,
                        const StreamTimes& times) const;

  const GrabRequest& request_;
  std::vector<RecordedCell> cells_;  // in the cells' order
  std::optional<int32_t> headerMissingGlyphs_;  // a sheet's
};

// A time after t0 in whole microseconds, cut (not rounded) so that the frame
// on screen at the written time is the frame itself.
int64_t MicrosecondsOf(const StreamTime& time);

inline constexpr int64_t kMicrosecondsPerSecond = 1000000;

}  // namespace stillreel

#pragma once
// A blank cell's way out: the frames near its slot, nearest first, each
// fetched exactly like the slot's own, the first that is not blank taking
// the cell (sheet/blank_frame.h says what is blank). The slot's frame stays
// when every candidate is blank or cannot be had.
#include <cstdint>
#include <optional>
#include <vector>

#include "common/cancellation.h"
#include "video/dib_record.h"
#include "video/frame_source.h"

namespace stillreel {

inline constexpr int kCandidatesEachWay = 4;

// The candidates of a slot at frame x (not rounded) whose neighbours lie
// `spacing` frames away: x ± spacing / 2 × j / 4 for j = 1..4, each rounded
// to the nearest index (halves to even), after then before at each distance;
// the slot's own index, repeats and indexes outside 0..frameCount-1 left out.
std::vector<int64_t> SlotCandidates(double x, double spacing, int64_t frameCount);

// The candidates of slot i of a grid over length frames with this divisor
// (N + 1): slot x = length / divisor × i, spacing length / divisor.
std::vector<int64_t> GridSlotCandidates(int32_t length, int64_t divisor, int64_t i);

// The frames from x onwards, `step` frames apart (x + step × j for j = 1..8),
// rounded as above: a search that only looks ahead.
std::vector<int64_t> ForwardCandidates(double x, double step, int64_t frameCount);

// The frame that took a blank cell: its index and presentation time.
struct MovedFrame {
  int64_t index = 0;
  StreamTime time;
};

// The blank cells of a grid, searched in rounds once every slot was fetched:
// each round plans the next candidate of every cell still blank (one plan,
// which the video layer's workers decode side by side, as they did the
// slots), fetches them in cell order and settles each cell whose candidate is
// not blank. A cell whose candidates run out stays blank.
class BlankCells {
 public:
  BlankCells(FrameSource& source, int32_t videoWidth, int32_t videoHeight)
      : source_(source), videoWidth_(videoWidth), videoHeight_(videoHeight) {}

  bool IsBlankFrame(const clsDIB& frame) const;
  void Add(size_t cell, std::vector<int64_t> candidates);
  bool Empty() const { return cells_.empty(); }

  // found(cell, dib, moved) for each cell that found a frame, dib the packed
  // DIB the source holds until its next fetch. Stops at once on a stop
  // request.
  template <typename Found>
  void Search(Found&& found) {
    for (size_t round = 0; !cells_.empty() && !CancelRequested(); ++round) {
      const std::vector<int64_t> indexes = RoundIndexes(round);
      if (indexes.empty()) return;
      source_.PlanFrames(indexes);
      std::vector<Cell> left;
      for (Cell& cell : cells_) {
        if (round >= cell.candidates.size()) continue;  // none left to try
        MovedFrame moved;
        if (const uint8_t* dib = Fetch(cell.candidates[round], moved))
          found(cell.cell, dib, moved);
        else
          left.push_back(std::move(cell));
      }
      cells_ = std::move(left);
    }
  }

 private:
  struct Cell {
    size_t cell;
    std::vector<int64_t> candidates;
  };
  // The candidate of each cell that has one in this round, in cell order.
  std::vector<int64_t> RoundIndexes(size_t round) const;
  // The candidate when it is not blank, with its index and time.
  const uint8_t* Fetch(int64_t index, MovedFrame& moved);

  FrameSource& source_;
  int32_t videoWidth_;
  int32_t videoHeight_;
  std::vector<Cell> cells_;
};

class BlankSearch {
 public:
  // videoWidth x videoHeight: the displayed size, to find the picture inside
  // a letterboxed cell.
  BlankSearch(FrameSource& source, int32_t videoWidth, int32_t videoHeight)
      : source_(source), videoWidth_(videoWidth), videoHeight_(videoHeight) {}

  bool IsBlankFrame(const clsDIB& frame) const;

  // When frame is blank: the first candidate that is not, copied into frame.
  // Nothing when frame is not blank, or no candidate does better; frame is
  // then as it was. Each look at a candidate is a fetch of the source, so the
  // source's last frame is no longer the slot's after a search.
  std::optional<MovedFrame> Replace(clsDIB& frame, const std::vector<int64_t>& candidates);

 private:
  FrameSource& source_;
  int32_t videoWidth_;
  int32_t videoHeight_;
};

}  // namespace stillreel

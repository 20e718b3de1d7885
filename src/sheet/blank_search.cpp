/*
 * Lists candidate frame indexes around or after a slot and tries them in order until one is not
 * blank. BlankSearch settles a single frame at once, while BlankCells gathers cells through Add
 * and takes their lists a round at a time, so that a round's frames are planned together before
 * Fetch asks for them.
 */
#include "sheet/blank_search.h"

#include <algorithm>

#include "common/cancellation.h"
#include "common/numbers.h"
#include "sheet/blank_frame.h"

namespace stillreel {
namespace {

void AddCandidate(double x, int64_t slot, int64_t frameCount, std::vector<int64_t>& candidates) {
  const int64_t index = RoundHalfEven(x);
  if (index < 0 || index >= frameCount || index == slot) return;
  if (std::find(candidates.begin(), candidates.end(), index) != candidates.end()) return;
  candidates.push_back(index);
}

}  // namespace

// With x = 10 and spacing 4 the offsets are 0.5, 1, 1.5 and 2: 10.5 and 9.5 both round to the
// slot's 10 and drop out, and the list is 11, 9, 12, 8.
std::vector<int64_t> SlotCandidates(double x, double spacing, int64_t frameCount) {
  std::vector<int64_t> candidates;
  const int64_t slot = RoundHalfEven(x);
  for (int j = 1; j <= kCandidatesEachWay; ++j) {
    const double offset = spacing / 2 * j / kCandidatesEachWay;
    AddCandidate(x + offset, slot, frameCount, candidates);
    AddCandidate(x - offset, slot, frameCount, candidates);
  }
  return candidates;
}

std::vector<int64_t> GridSlotCandidates(int32_t length, int64_t divisor, int64_t i) {
  if (divisor <= 0) return {};
  const double spacing = static_cast<double>(length) / static_cast<double>(divisor);
  return SlotCandidates(spacing * static_cast<double>(i), spacing, length);
}

std::vector<int64_t> ForwardCandidates(double x, double step, int64_t frameCount) {
  std::vector<int64_t> candidates;
  const int64_t slot = RoundHalfEven(x);
  // Indexes past the last frame are dropped, so a slot near the end gets a short or empty list.
  for (int j = 1; j <= 2 * kCandidatesEachWay; ++j) AddCandidate(x + step * j, slot, frameCount, candidates);
  return candidates;
}

bool BlankSearch::IsBlankFrame(const clsDIB& frame) const {
  return IsBlank(MeasureBlankness(frame, videoWidth_, videoHeight_));
}

bool BlankCells::IsBlankFrame(const clsDIB& frame) const {
  return IsBlank(MeasureBlankness(frame, videoWidth_, videoHeight_));
}

void BlankCells::Add(size_t cell, std::vector<int64_t> candidates) { cells_.push_back({cell, std::move(candidates)}); }

// Search skips cells by the same test, so its fetches follow the order planned here.
std::vector<int64_t> BlankCells::RoundIndexes(size_t round) const {
  std::vector<int64_t> indexes;
  for (const Cell& cell : cells_)
    if (round < cell.candidates.size()) indexes.push_back(cell.candidates[round]);
  return indexes;
}

const uint8_t* BlankCells::Fetch(int64_t index, MovedFrame& moved) {
  // A stop request looks like a blank candidate to Search, which keeps the cell and ends before
  // the next round.
  if (CancelRequested()) return nullptr;
  const uint8_t* dib = source_.GetFrame(index);
  if (!dib || IsBlank(MeasureBlankness(dib, videoWidth_, videoHeight_))) return nullptr;
  // Neither call names a frame, so both must come before the next fetch.
  if (!source_.ReadFrameTime(moved.time) || !source_.ReadFrameIndex(moved.index)) return nullptr;
  return dib;
}

std::optional<MovedFrame> BlankSearch::Replace(clsDIB& frame, const std::vector<int64_t>& candidates) {
  if (!IsBlankFrame(frame)) return std::nullopt;
  for (const int64_t index : candidates) {
    if (CancelRequested()) return std::nullopt;
    const uint8_t* dib = source_.GetFrame(index);
    if (!dib || IsBlank(MeasureBlankness(dib, videoWidth_, videoHeight_))) continue;
    MovedFrame moved;
    if (!source_.ReadFrameTime(moved.time) || !source_.ReadFrameIndex(moved.index)) continue;
    // The copy comes last, so a candidate that is blank or lacks a time or index leaves frame
    // untouched.
    if (!frame.CreateFromPackedDIBPointer(dib)) continue;
    return moved;
  }
  return std::nullopt;
}

}  // namespace stillreel

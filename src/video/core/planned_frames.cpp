#include "video/core/planned_frames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace stillreel {
namespace {

constexpr size_t kNoId = std::numeric_limits<size_t>::max();

}  // namespace

PlannedFrames::PlannedFrames(std::vector<int64_t> turns, int64_t frameCount, int64_t budgetBytes)
    : budget_(budgetBytes) {
  for (int64_t index : turns)
    if (index >= 0 && index < frameCount) sorted_.push_back(index);
  std::sort(sorted_.begin(), sorted_.end());
  sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
  entries_.resize(sorted_.size());
  SetTurns(std::move(turns));
}

// Each turn's id, and each frame's first and last turns; a frame no turn asks
// for is not wanted.
void PlannedFrames::SetTurns(std::vector<int64_t> turns) {
  turns_ = std::move(turns);
  turnIds_.assign(turns_.size(), kNoId);
  std::vector<bool> seen(entries_.size(), false);
  for (size_t turn = 0; turn < turns_.size(); ++turn) {
    auto found = std::lower_bound(sorted_.begin(), sorted_.end(), turns_[turn]);
    if (found == sorted_.end() || *found != turns_[turn]) continue;
    const size_t id = static_cast<size_t>(found - sorted_.begin());
    if (!seen[id]) entries_[id].firstTurn = turn;
    seen[id] = true;
    entries_[id].lastTurn = turn;
    turnIds_[turn] = id;
  }
  for (size_t id = 0; id < entries_.size(); ++id) entries_[id].wanted = seen[id];
}

std::vector<size_t> PlannedFrames::InAskedOrder(size_t begin, size_t end) const {
  std::vector<size_t> ids;
  for (size_t id = begin; id < end && id < entries_.size(); ++id) ids.push_back(id);
  return InAskedOrder(std::move(ids));
}

std::vector<size_t> PlannedFrames::InAskedOrder(std::vector<size_t> ids) const {
  std::erase_if(ids, [this](size_t id) { return id >= entries_.size(); });
  std::stable_sort(ids.begin(), ids.end(),
                   [this](size_t a, size_t b) { return entries_[a].firstTurn < entries_[b].firstTurn; });
  return ids;
}

void PlannedFrames::ExpectAskedAfter(size_t previous, size_t id) const {
#ifndef NDEBUG
  std::lock_guard lock(mutex_);  // Retarget may renumber the turns
  if (entries_[previous].wanted && entries_[id].wanted && entries_[id].firstTurn < entries_[previous].firstTurn) {
    std::fprintf(stderr,
                 "PlannedFrames: a worker went on to frame %lld after frame %lld, which is asked for later; "
                 "each worker must settle its frames in the order InAskedOrder gives, or the plan can deadlock\n",
                 static_cast<long long>(sorted_[id]), static_cast<long long>(sorted_[previous]));
    std::abort();
  }
#else
  (void)previous;
  (void)id;
#endif
}

// The ids turnIds ask for, taken in the order the present turns first ask
// for them, are first asked for in that order by turnIds too.
bool PlannedFrames::KeepsAskedOrder(const std::vector<size_t>& turnIds) const {
  std::vector<size_t> firstAsked;
  std::vector<bool> seen(entries_.size(), false);
  for (size_t id : turnIds) {
    if (id == kNoId || seen[id]) continue;
    seen[id] = true;
    firstAsked.push_back(id);
  }
  for (size_t i = 1; i < firstAsked.size(); ++i)
    if (entries_[firstAsked[i]].firstTurn < entries_[firstAsked[i - 1]].firstTurn) return false;
  return true;
}

bool PlannedFrames::Retarget(std::vector<int64_t> turns) {
  {
    std::lock_guard lock(mutex_);
    if (nextTurn_ != 0 || stopping_) return false;
    std::vector<size_t> ids;
    for (int64_t index : turns) {
      auto found = std::lower_bound(sorted_.begin(), sorted_.end(), index);
      if (found == sorted_.end() || *found != index) return false;
      ids.push_back(static_cast<size_t>(found - sorted_.begin()));
    }
    if (!KeepsAskedOrder(ids)) return false;
    SetTurns(std::move(turns));
    for (Entry& entry : entries_)
      if (!entry.wanted && entry.state != State::Pending) ReleaseEntry(entry);
  }
  workersWake_.notify_all();  // room was freed, and frames no longer wanted are passed over
  askerWake_.notify_all();
  return true;
}

bool PlannedFrames::Wanted(size_t id) const {
  std::lock_guard lock(mutex_);
  return entries_[id].wanted;
}

bool PlannedFrames::IsNextTurn(size_t id) const { return nextTurn_ < turnIds_.size() && turnIds_[nextTurn_] == id; }

// The next turn's frame passes over a full budget: its worker reached it by
// settling its earlier frames first (InAskedOrder), and the asking thread
// waits for nothing else.
bool PlannedFrames::Admit(size_t id, int64_t bytes) {
  std::unique_lock lock(mutex_);
  workersWake_.wait(lock, [&] {
    return stopping_ || !entries_[id].wanted || IsNextTurn(id) || heldBytes_ + bytes <= budget_;
  });
  if (stopping_ || !entries_[id].wanted) return false;
  entries_[id].bytes = bytes;
  heldBytes_ += bytes;
  return true;
}

void PlannedFrames::Settle(size_t id, State state, Dib dib, StreamTime frameTime) {
  {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[id];
    if (entry.state != State::Pending) return;
    entry.state = state;
    if (entry.wanted) entry.dib = std::move(dib);  // else let go at once
    entry.frameTime = frameTime;
    const int64_t bytes = entry.dib ? static_cast<int64_t>(entry.dib->size()) : 0;
    heldBytes_ += bytes - entry.bytes;
    entry.bytes = bytes;
  }
  askerWake_.notify_all();
  workersWake_.notify_all();  // a reservation may have shrunk
}

void PlannedFrames::Publish(size_t id, std::vector<uint8_t> dib, StreamTime frameTime) {
  Settle(id, State::Ready, std::make_shared<const std::vector<uint8_t>>(std::move(dib)), frameTime);
}

void PlannedFrames::PublishFailure(size_t id) { Settle(id, State::Failed, nullptr); }

void PlannedFrames::HandBack(size_t id) { Settle(id, State::HandedBack, nullptr); }

void PlannedFrames::ReleaseEntry(Entry& entry) {
  heldBytes_ -= entry.bytes;
  entry.bytes = 0;
  entry.dib.reset();
}

PlannedFrames::Taken PlannedFrames::Take(int64_t index) {
  Taken taken;
  {
    std::unique_lock lock(mutex_);
    if (nextTurn_ >= turns_.size() || turns_[nextTurn_] != index) return taken;
    const size_t id = turnIds_[nextTurn_];
    taken.planned = true;
    if (id != kNoId) {
      // The turn moves on only once its frame is settled: until then this
      // frame is the next turn's, which the budget always admits.
      Entry& entry = entries_[id];
      askerWake_.wait(lock, [&] { return stopping_ || entry.state != State::Pending; });
      taken.planned = entry.state == State::Ready || entry.state == State::Failed;
      taken.dib = entry.dib;
      taken.frameTime = entry.frameTime;
      if (nextTurn_ >= entry.lastTurn) ReleaseEntry(entry);
    }
    ++nextTurn_;
  }
  workersWake_.notify_all();
  return taken;
}

void PlannedFrames::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workersWake_.notify_all();
  askerWake_.notify_all();
}

}  // namespace stillreel

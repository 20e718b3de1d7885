#pragma once
// The meeting point of the decoding workers and the thread that asks for the
// frames of a plan. The plan is the list of indexes in the order they will be
// asked for (an index may come more than once). Workers publish each distinct
// frame as a packed DIB; the asking thread takes them turn by turn, waiting
// only for a frame not yet published.
//
// Frames published and not yet taken for the last time count against a
// memory budget: a worker waits for room before it publishes, except for the
// frame of the next turn, which is always admitted, so the frame being waited
// for can never be held up by a full budget.
//
// The planner cannot deadlock only because three facts hold together:
//  (a) the next turn's frame is always admitted (Admit);
//  (b) each worker settles its frames in the order they are first asked for
//      (InAskedOrder), so the worker that holds the next turn's frame is never
//      waiting in Admit for a later one of its own;
//  (c) the asking thread moves to the next turn only once the frame of this
//      one is settled (Take).
// Break any one and a full budget can leave every thread waiting. Debug
// builds check (b) (ExpectAskedAfter).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "video/core/avi_types.h"

namespace stillreel {

class PlannedFrames {
 public:
  using Dib = std::shared_ptr<const std::vector<uint8_t>>;

  // Indexes outside 0..frameCount-1 are planned as frames that cannot be had.
  PlannedFrames(std::vector<int64_t> turns, int64_t frameCount, int64_t budgetBytes);

  // The distinct decodable indexes, ascending; workers name frames by their
  // position here (their id).
  const std::vector<int64_t>& SortedIndexes() const { return sorted_; }
  // Ids begin..end-1 in the order they are first asked for: the order in which
  // a worker given this run must settle them (fact (b) above).
  std::vector<size_t> InAskedOrder(size_t begin, size_t end) const;
  // The same for any set of ids.
  std::vector<size_t> InAskedOrder(std::vector<size_t> ids) const;
  // Debug builds end the program with a message when a worker that settled
  // `previous` goes on to `id`, which is asked for before it: a broken fact (b)
  // is a failed check there, not a rare hang. Does nothing under NDEBUG.
  void ExpectAskedAfter(size_t previous, size_t id) const;

  // The turns of a plan that goes on with this one's frames: each of turns
  // must be one of SortedIndexes, and those asked for keep the order in which
  // they were first asked (so fact (b) holds for every worker as it goes on).
  // The frames no turn asks for any more are let go, and a worker passes over
  // those not yet settled (Wanted). False, changing nothing, once a turn has
  // been taken, or when the order would change.
  bool Retarget(std::vector<int64_t> turns);
  bool Wanted(size_t id) const;

  // Worker side. Admit waits until the frame fits the budget or is the next
  // turn's, and reserves its bytes; false once stopping, or once the frame is
  // no longer wanted (Retarget). The next turn's frame
  // never waits (fact (a) above): without that, a full budget of later frames
  // would hold up the one frame the asking thread waits for.
  bool Admit(size_t id, int64_t bytes);
  // The frame (after Admit) with its presentation time after t0.
  void Publish(size_t id, std::vector<uint8_t> dib, StreamTime frameTime = {});
  void PublishFailure(size_t id);
  // The worker cannot decode this frame (it could not open its own decoder):
  // the asking thread is to decode it itself.
  void HandBack(size_t id);
  bool Stopping() const { return stopping_.load(); }
  const std::atomic<bool>& StopFlag() const { return stopping_; }

  // Asking side. Taking the index of the next turn gives its frame (null when
  // it cannot be had); any other index, or a frame handed back, is not taken
  // from the plan and the caller decodes it itself.
  struct Taken {
    bool planned = false;
    Dib dib;
    StreamTime frameTime;  // of dib, when there is one
  };
  Taken Take(int64_t index);

  // Wakes every waiting worker; from now on Admit refuses.
  void Stop();

 private:
  enum class State { Pending, Ready, Failed, HandedBack };
  struct Entry {
    State state = State::Pending;
    Dib dib;
    StreamTime frameTime;
    int64_t bytes = 0;  // counted against the budget
    size_t firstTurn = 0;
    size_t lastTurn = 0;
    bool wanted = true;  // some turn asks for it
  };

  bool IsNextTurn(size_t id) const;
  bool KeepsAskedOrder(const std::vector<size_t>& turnIds) const;
  void SetTurns(std::vector<int64_t> turns);
  void Settle(size_t id, State state, Dib dib, StreamTime frameTime = {});
  void ReleaseEntry(Entry& entry);

  std::vector<int64_t> turns_;
  std::vector<int64_t> sorted_;
  std::vector<size_t> turnIds_;  // the id of each turn; kNoId for an index that cannot be had
  std::vector<Entry> entries_;
  int64_t budget_;

  mutable std::mutex mutex_;
  std::condition_variable workersWake_;
  std::condition_variable askerWake_;
  size_t nextTurn_ = 0;
  int64_t heldBytes_ = 0;
  std::atomic<bool> stopping_{false};
};

}  // namespace stillreel

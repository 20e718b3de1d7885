#pragma once
// How the frames of a plan are shared out among decoding workers: each worker
// takes one contiguous run of the sorted distinct indexes, so that it reaches
// neighbouring frames by decoding on, and workers x decoder threads never
// exceeds the machine's cores.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace stillreel {

// A lone decoder fetching one frame at a time gains nothing from more
// threads than this; a worker decoding a long run ahead still gains up to
// kMaxWorkerDecoderThreads (FFmpeg's own advised limit).
inline constexpr int kMaxDecoderThreads = 8;
inline constexpr int kMaxWorkerDecoderThreads = 16;

struct IndexRun {
  size_t begin = 0;  // into the sorted distinct indexes
  size_t end = 0;    // one past the last
};

struct PlanSplit {
  int decoderThreads = 1;      // per worker
  std::vector<IndexRun> runs;  // one per worker; empty: no workers
};

// The split of `frames` distinct frames on `cores` cores when at most
// `framesInBudget` decoded frames may wait to be taken. One frame (or none)
// gets no workers: it is decoded on the calling thread.
//
// The frames are taken in order, so while the asker works through the first
// run, the frames every other worker decodes must wait; a worker whose run
// does not fit what the budget leaves would only pause. So there are as many
// workers as frames or cores allow while the other runs fit the budget, and
// one worker decoding ahead with the threads of several when they do not.
PlanSplit SplitPlan(size_t frames, int cores, int64_t framesInBudget);

// The machine's cores (std::thread::hardware_concurrency), or fewer when the
// process may run only on some of them; at least 1.
int MachineCores();

// Threads a lone decoder is given: the machine's cores, at most kMaxDecoderThreads.
int DecoderThreadCount();

}  // namespace stillreel

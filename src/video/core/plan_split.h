#pragma once
// How the frames of a plan are shared out among decoding workers: each worker
// takes one contiguous run of the sorted distinct indexes, so that it reaches
// neighbouring frames by decoding on, and workers x decoder threads never
// exceeds the machine's cores.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/core/decoder_share.h"  // kMaxDecoderThreads, kMaxWorkerDecoderThreads

namespace stillreel {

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

// The frames a run decodes to reach its own (sortedIndexes: the plan's
// distinct indexes; keyframes: the stream's keyframe indexes, ascending, empty
// when unknown): each of its frames counts one, plus the frames decoded on
// from the keyframe before it, or from the run's previous frame when no
// keyframe lies between them.
int64_t RunWork(const IndexRun& run, const std::vector<int64_t>& sortedIndexes, const std::vector<int64_t>& keyframes);

// The runs with neighbours joined where the last frame of one and the first
// of the next follow the same keyframe and the joined run has no more work
// than the longest run had: one worker then reaches the later frames by
// decoding on from the earlier, where two would each decode from that
// keyframe, so the slowest frame comes no later and the cores the second
// worker would have spent go to the others (see ThreadsByWork).
std::vector<IndexRun> JoinRunsSharingKeyframes(const std::vector<IndexRun>& runs,
                                               const std::vector<int64_t>& sortedIndexes,
                                               const std::vector<int64_t>& keyframes);

// Decoder threads for each run, when run i must decode work[i] frames to
// reach its own (each of its frames counts one, plus how far it lies past its
// keyframe). Every run gets one thread; the cores left over go one at a time
// to the run with the most work per thread (ties to the earlier run), at most
// kMaxWorkerDecoderThreads each, so that a long run finishes about when the
// short ones do. With equal work the cores are shared out evenly.
std::vector<int> ThreadsByWork(const std::vector<int64_t>& work, int cores);

// The order in which to start the runs: the most work first (ties in run
// order), so that the longest decodes are under way before the rest.
std::vector<size_t> StartOrder(const std::vector<int64_t>& work);

// The machine's cores (std::thread::hardware_concurrency), or fewer when the
// process may run only on some of them; at least 1.
int MachineCores();

// Threads a lone decoder is given (ShareDecoders): the machine's cores, at
// most kMaxDecoderThreads.
int DecoderThreadCount();

}  // namespace stillreel

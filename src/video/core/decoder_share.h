#pragma once
// How many decoders a job runs and with how many threads each, decided in
// one place for every path (sheets, stills, thumbnails, previews) from the
// frame size, the frames wanted, the cores and the memory the decoders may
// take together.
//
// A decoder's memory follows its frame size: about kWorkerBytesPerPixel for
// the decoder itself (its reference pictures, its packets, the converted
// picture) and kThreadBytesPerPixel more for each thread (a picture in flight
// and a context of its own), as measured on 1080p H.264 and 4K HEVC. So the
// memory bounds the workers first; the threads that are left go to them, at
// most one a core in all, which gives each worker fewer threads where many
// run.
#include <cstddef>
#include <cstdint>

#include "video/core/frame_size_limit.h"

namespace stillreel {

// A lone decoder fetching one frame at a time gains nothing from more
// threads than this; a worker decoding a long run ahead still gains up to
// kMaxWorkerDecoderThreads (FFmpeg's own advised limit).
inline constexpr int kMaxDecoderThreads = 8;
inline constexpr int kMaxWorkerDecoderThreads = 16;

inline constexpr int64_t kWorkerBytesPerPixel = 9;
inline constexpr int64_t kThreadBytesPerPixel = 5;
// The memory the workers of one job may take together: this many bytes for
// every pixel of a frame, but never less than kMinWorkersMemoryBytes (small
// frames cost little however many workers run) nor more than the one decode
// budget of frame_size_limit.h.
inline constexpr int64_t kWorkersBytesPerPixel = 80;
inline constexpr int64_t kMinWorkersMemoryBytes = int64_t{160} << 20;

struct DecodeDemand {
  FrameSize frame;      // the decoded size; zero when unknown
  size_t frames = 0;    // distinct frames to fetch; one or none: no workers
  int cores = 1;        // MachineCores()
  int64_t memoryBytes = 0;  // what the workers may take together (WorkersMemoryBudget)
};

struct DecoderShare {
  int workers = 0;       // 0: one decoder on the asking thread
  int threads = 1;       // in all: the lone decoder's, else shared out among the workers
  // Each worker's share of `threads` when they are shared evenly.
  int ThreadsEach() const { return workers > 0 ? threads / workers : threads; }
};

// The workers' memory budget for frames of this size.
int64_t WorkersMemoryBudget(FrameSize frame);

// The decision. A lone decoder gets the cores, at most kMaxDecoderThreads,
// and no more threads than pictures of its size fit the one decode budget.
// Workers: no more than the frames, the cores, and what the memory holds at
// one thread each, at least one; their threads in all: one a worker, then
// what the memory has left, at most the cores (huge frames: the pictures the
// one decode budget holds) and kMaxWorkerDecoderThreads a worker.
DecoderShare ShareDecoders(const DecodeDemand& demand);

}  // namespace stillreel

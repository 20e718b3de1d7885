#pragma once
// How many decoders a job runs and with how many threads each, decided in
// one place for every path (sheets, stills, thumbnails, previews) from the
// frame size, the frames wanted, the cores and the memory the decoders may
// take together.
//
// A decoder's memory follows its frame size: about kWorkerBytesPerPixel for
// the decoder itself (its reference pictures, its packets, the converted
// picture) and kThreadBytesPerPixel more for each thread (a picture in flight
// and a context of its own), fitted on the peaks of 1080p and 720p H.264 and
// 4K HEVC 10-bit sheets. A thread costs less than a worker and does about
// as much of the work, so where the memory bounds the job the threads come
// first, up to the cores, and the workers are what the memory has left, at
// least one.
#include <cstddef>
#include <cstdint>

#include "video/core/frame_size_limit.h"

namespace stillreel {

// A lone decoder fetching one frame at a time gains nothing from more
// threads than this; a worker decoding a long run ahead still gains up to
// kMaxWorkerDecoderThreads (FFmpeg's own advised limit).
inline constexpr int kMaxDecoderThreads = 8;
inline constexpr int kMaxWorkerDecoderThreads = 16;

// A worker the memory would hold only by taking threads from the others is
// started while each keeps at least this many.
inline constexpr int64_t kFewThreadsEach = 4;

inline constexpr int64_t kWorkerBytesPerPixel = 12;
inline constexpr int64_t kThreadBytesPerPixel = 5;
// The memory the workers of one job may take together: this many bytes for
// every pixel of a frame, but never less than kMinWorkersMemoryBytes (small
// frames cost little however many workers run) nor more than the one decode
// budget of frame_size_limit.h.
inline constexpr int64_t kWorkersBytesPerPixel = 100;
inline constexpr int64_t kMinWorkersMemoryBytes = int64_t{200} << 20;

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
// Workers: their threads in all are the cores (huge frames: the pictures the
// one decode budget holds) as far as the memory holds them beside one
// worker, at least one; then as many workers as the frames, those threads
// and the memory left allow, at least one; then more workers, up to the
// frames, for fewer threads in all while every worker keeps kFewThreadsEach;
// at most kMaxWorkerDecoderThreads a worker.
DecoderShare ShareDecoders(const DecodeDemand& demand);

}  // namespace stillreel

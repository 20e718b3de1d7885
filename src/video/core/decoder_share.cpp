#include "video/core/decoder_share.h"

#include <algorithm>

namespace stillreel {
namespace {

int64_t PixelsOf(FrameSize frame) { return std::max<int64_t>(1, frame.width) * std::max<int64_t>(1, frame.height); }

}  // namespace

int64_t WorkersMemoryBudget(FrameSize frame) {
  const int64_t pixels = PixelsOf(frame);
  // Sizes beyond the pixel limit are refused before they decode; the cap only
  // keeps the product in range.
  const int64_t scaled = std::min(pixels, kMaxDecodedPixels) * kWorkersBytesPerPixel;
  return std::clamp(scaled, kMinWorkersMemoryBytes, kDecodeMemoryBudgetBytes);
}

DecoderShare ShareDecoders(const DecodeDemand& demand) {
  const int cores = std::max(1, demand.cores);
  // Huge frames: each thread holds a picture of its own within the one budget.
  const int64_t threadsCap = DecoderThreadsWithinBudget(cores, demand.frame);
  if (demand.frames <= 1) return {0, static_cast<int>(std::min<int64_t>(threadsCap, kMaxDecoderThreads))};
  const int64_t pixels = PixelsOf(demand.frame);
  const int64_t workerCost = pixels * kWorkerBytesPerPixel;
  const int64_t threadCost = pixels * kThreadBytesPerPixel;
  const int64_t memory = std::max<int64_t>(demand.memoryBytes, 0);
  // Threads first: every core busy, as far as one worker's memory leaves room.
  const int64_t threads = std::clamp<int64_t>((memory - workerCost) / threadCost, 1, threadsCap);
  // Then the workers what is left holds, each with a thread of its own.
  const int64_t mostWorkers = std::min<int64_t>(static_cast<int64_t>(demand.frames), threads);
  int64_t workers = std::clamp<int64_t>(std::min(mostWorkers, (memory - threads * threadCost) / workerCost), 1, threads);
  int64_t threadsInAll = threads;
  // More workers for fewer threads while each keeps a few: frames far apart
  // are reached sooner by decoders of their own than by threads.
  for (int64_t more = workers + 1; more <= mostWorkers; ++more) {
    const int64_t left = std::min(threads, (memory - more * workerCost) / threadCost);
    if (left < more * kFewThreadsEach) break;
    workers = more;
    threadsInAll = left;
  }
  return {static_cast<int>(workers), static_cast<int>(std::min(threadsInAll, workers * kMaxWorkerDecoderThreads))};
}

}  // namespace stillreel

// What one exact fetch decodes: a fresh one-thread decoder fetches frame
// INDEX (default: the last) of CLIP by index, beside a plain decode from the
// top to the same frame. Prints, for each, the pictures the decoder put out
// and the median time of RUNS runs, in seconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "video/core/exact_frame_reader.h"
#include "video/core/stream_extent.h"
#include "video/core/video_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;
using stillreel::VideoDecoder;

// Takes its own copy, so the sort leaves the caller's vector in run order. An even count averages
// the two middle values: {1, 2, 4, 9} gives (2 + 4) / 2 = 3. The vector must not be empty; main
// meets this by making at least one run.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The steps depend on each other in this order, and && stops at the first that fails, so true
// means the decoder is ready for Next.
bool OpenOneThread(VideoDecoder& decoder, const std::string& path) {
  return decoder.Open(path) && decoder.SelectFirstVideoStream() && decoder.OpenCodec(1);
}

struct Work {
  // Zero doubles as the sign of failure: a Work returned as {} has no frames, which main tests
  // after its runs.
  int64_t frames = 0;
  double seconds = 0;
};

// Decodes from the top through the frame whose index is `index`, counting
// every picture, as a decode that drops nothing does.
Work PlainDecode(const std::string& path, int64_t index) {
  VideoDecoder decoder;
  if (!OpenOneThread(decoder, path)) return {};
  // The clock starts once the decoder is open, so opening is in neither this time nor
  // ExactFetch's.
  const Clock::time_point start = Clock::now();
  stillreel::FramePtr frame = stillreel::MakeFrame();
  int64_t pts = 0;
  // Both ends count: index 9 asks for ten pictures, k = 0 to 9. The end of the clip or an error
  // stops the loop early. Each picture is unreferenced before the next so that the one frame can
  // be reused.
  for (int64_t k = 0; k <= index && decoder.Next(*frame, pts) == stillreel::DecodeStatus::Frame; ++k)
    av_frame_unref(frame.get());
  return {decoder.FramesDecoded(), std::chrono::duration<double>(Clock::now() - start).count()};
}

Work ExactFetch(const std::string& path, int64_t index, int64_t count) {
  VideoDecoder decoder;
  if (!OpenOneThread(decoder, path)) return {};
  stillreel::StreamTiming timing = decoder.BaseTiming();
  // Done before the clock starts, as the reader needs the first timestamp in its timing.
  const std::optional<int64_t> first = stillreel::MeasureFirstFrame(decoder);
  if (!first) return {};
  timing.firstPts = *first;
  const Clock::time_point start = Clock::now();
  stillreel::ExactFrameReader reader(decoder, timing, count);
  // The decoder's counter runs on from the measuring above, so the work of the fetch is the
  // difference from here.
  const int64_t before = decoder.FramesDecoded();
  if (!reader.Fetch(index).frame) return {};
  return {decoder.FramesDecoded() - before, std::chrono::duration<double>(Clock::now() - start).count()};
}

// Counts by decoding the whole clip, not by trusting a stored length. A clip that does not open
// gives 0, which main refuses.
int64_t FrameCount(const std::string& path) {
  VideoDecoder decoder;
  if (!OpenOneThread(decoder, path)) return 0;
  stillreel::FramePtr frame = stillreel::MakeFrame();
  int64_t pts = 0, count = 0;
  for (; decoder.Next(*frame, pts) == stillreel::DecodeStatus::Frame; ++count) av_frame_unref(frame.get());
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: decode_work_bench CLIP [INDEX] [RUNS]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int64_t count = FrameCount(path);
  // A missing or negative INDEX means the last frame: 299 for a clip of 300. Text that is not a
  // number reads as 0 and picks the first.
  const int64_t index = argc > 2 && std::atoll(argv[2]) >= 0 ? std::atoll(argv[2]) : count - 1;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  // An empty clip needs its own test: its default index is -1, which is not >= 0 frames.
  if (count <= 0 || index >= count) {
    std::fprintf(stderr, "cannot decode frame %lld of %s\n", static_cast<long long>(index), path.c_str());
    return 1;
  }
  std::vector<double> plainTimes, exactTimes;
  Work plain, exact;
  for (int run = 0; run < runs; ++run) {
    // The two decodes alternate within a run, so a slow spell of the machine tends to touch both.
    // The counts printed later come from the last run, the times from all runs.
    plain = PlainDecode(path, index);
    exact = ExactFetch(path, index, count);
    plainTimes.push_back(plain.seconds);
    exactTimes.push_back(exact.seconds);
  }
  if (exact.frames == 0) {
    std::fprintf(stderr, "cannot fetch frame %lld of %s\n", static_cast<long long>(index), path.c_str());
    return 1;
  }
  std::printf("frame %lld of %lld\n", static_cast<long long>(index), static_cast<long long>(count));
  std::printf("decode from the top: %lld pictures, median %.3f s\n", static_cast<long long>(plain.frames),
              Median(plainTimes));
  std::printf("exact fetch:         %lld pictures, median %.3f s\n", static_cast<long long>(exact.frames),
              Median(exactTimes));
  return 0;
}

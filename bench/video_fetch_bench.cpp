// Times the grab job's use of the video layer on one clip: opening it (every
// FrameSource step up to the get-frame open) and fetching nine evenly spaced
// frames (L / 10 * i for i = 1..9). Prints the indexes, each run's times and
// the medians, in seconds. A second set of nine, each kLateInGop frames later,
// shows the cost when every frame lies at the end of a keyframe interval of
// the bench clip (a keyframe every 250 frames).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "video/frame_source.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 9;
constexpr int64_t kLateInGop = 249;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool OpenAll(stillreel::FrameSource& source, const std::string& path, stillreel::AviFileInfo& info) {
  stillreel::AviStreamInfo stream;
  return source.OpenFile(path) && source.GetVideoStream() && source.StreamStart() &&
         source.StreamLength() && source.ReadFileInfo(info) && source.ReadStreamInfo(stream) &&
         source.OpenGetFrame(stillreel::FrameSource::MakeFrameRequest(stream.rcFrame));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: video_fetch_bench CLIP [RUNS]\n");
    return 2;
  }
  std::string path = argv[1];
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::vector<double> openTimes, fetchTimes, lateTimes;
  for (int run = 0; run < runs; ++run) {
    stillreel::FrameSource source;
    stillreel::AviFileInfo info;
    Clock::time_point start = Clock::now();
    if (!OpenAll(source, path, info)) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      return 1;
    }
    Clock::time_point opened = Clock::now();
    std::string indexes;
    for (int i = 1; i <= kFrames; ++i) {
      int64_t k = int64_t{info.dwLength} / (kFrames + 1) * i;
      if (!source.GetFrame(k)) std::fprintf(stderr, "frame %lld failed\n", static_cast<long long>(k));
      indexes += (i > 1 ? " " : "") + std::to_string(k);
    }
    Clock::time_point fetched = Clock::now();
    for (int i = 1; i <= kFrames; ++i) {
      int64_t k = std::min<int64_t>(int64_t{info.dwLength} / (kFrames + 1) * i + kLateInGop, info.dwLength - 1);
      if (!source.GetFrame(k)) std::fprintf(stderr, "frame %lld failed\n", static_cast<long long>(k));
    }
    Clock::time_point lateFetched = Clock::now();
    openTimes.push_back(Seconds(start, opened));
    fetchTimes.push_back(Seconds(opened, fetched));
    lateTimes.push_back(Seconds(fetched, lateFetched));
    if (run == 0) std::printf("length %d frames; indexes %s\n", info.dwLength, indexes.c_str());
    std::printf("run %d: open %.3f s, 9 frames %.3f s, 9 frames %lld later %.3f s\n", run + 1, openTimes.back(),
                fetchTimes.back(), static_cast<long long>(kLateInGop), lateTimes.back());
  }
  std::printf("median open %.3f s\nmedian fetch of 9 frames %.3f s\n", Median(openTimes), Median(fetchTimes));
  std::printf("median fetch of 9 frames late in their keyframe interval %.3f s\n", Median(lateTimes));
  return 0;
}

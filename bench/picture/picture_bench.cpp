// Times loading a frame's BMP bytes fitted into a small picture (read from the
// file before each run, and timed with it), then saving that as JPEG.
// Usage: picture_bench FRAME.bmp OUTPUT.jpg [RUNS]; prints the median of each
// stage in milliseconds.
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture/picture_io.h"

namespace {

constexpr int kDefaultRuns = 15;
// The size each run asks the loader for; the summary line prints these same constants.
constexpr int32_t kTargetWidth = 320;
constexpr int32_t kTargetHeight = 240;
constexpr uint8_t kJpegQuality = 85;

using Clock = std::chrono::steady_clock;

// A double count of milliseconds keeps the fraction: 1500 microseconds give 1.5.
double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Sorts a copy. With an even count the two middle values are averaged; an empty vector is not
// allowed, and main never passes one.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FRAME.bmp OUTPUT.jpg [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string frame = argv[1], output = argv[2];
  // RUNS of 0, below 0 or not a number becomes 1, so the medians have a value to work on.
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : kDefaultRuns;
  std::vector<double> loads, saves, totals;
  for (int run = 0; run < runs; ++run) {
    // Starting and stopping the imaging token falls inside the load time, together with reading
    // the file.
    const Clock::time_point start = Clock::now();
    std::unique_ptr<stillreel::ImagingToken> token = stillreel::StartImaging();
    // Set afresh in each run, so no run starts from a size left by the one before.
    int32_t width = kTargetWidth, height = kTargetHeight;
    QFile file(QFile::decodeName(frame.c_str()));
    // A file that does not open goes on as empty bytes; the test of picture below is the one place
    // where a load is reported as failed.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const std::optional<stillreel::PictureObject> picture =
        stillreel::LoadPictureFittedFromBytes(bytes, frame, width, height, 0, true, token.get());
    // The token is given up only after the load, which borrows it through token.get().
    stillreel::StopImaging(std::move(token));
    const Clock::time_point loaded = Clock::now();
    if (!picture) {
      std::fprintf(stderr, "cannot load %s\n", frame.c_str());
      return 1;
    }
    stillreel::SavePictureToFile(*picture, output, ".jpg", kJpegQuality);
    const Clock::time_point saved = Clock::now();
    // The stages share the loaded time point, so load and save add up to the total within a run.
    // The medians need not: loads 1, 2, 9 and saves 9, 1, 2 have medians 2 and 2, but the totals
    // 10, 3, 11 have 10.
    loads.push_back(Milliseconds(start, loaded));
    saves.push_back(Milliseconds(loaded, saved));
    totals.push_back(Milliseconds(start, saved));
  }
  std::printf("picture: 1920x1080 BMP -> %dx%d JPEG q%d, median of %d runs\n", kTargetWidth, kTargetHeight,
              kJpegQuality, runs);
  std::printf("  load + fit  %8.2f ms\n", Median(loads));
  std::printf("  save        %8.2f ms\n", Median(saves));
  std::printf("  total       %8.2f ms\n", Median(totals));
  return 0;
}

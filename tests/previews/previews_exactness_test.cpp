// Every tile of the previews is the frame on screen at its cue's start: on
// the generated clips, whose frames carry their own index as a block code
// (tools/make_fixtures.sh), each tile of each sheet and each BIF image is
// read back and compared with the FFmpeg tool's own list of presentation
// times, an oracle independent of the video layer. The interval is not a
// multiple of any clip's frame interval, so the cue starts fall inside
// frames as well as near their edges.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "previews/previews_files.h"
#include "previews/previews_job.h"
#include "support/frame_code.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

std::string Clip(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

// The presentation times of every frame, sorted, from ffprobe.
std::vector<double> OracleTimes(const std::string& path) {
  const std::string command = "ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time "
                              "-of csv=p=0 '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<double> times;
  char line[128];
  while (pipe && std::fgets(line, sizeof line, pipe.get()))
    if (line[0] >= '0' && line[0] <= '9') times.push_back(std::atof(line));
  std::sort(times.begin(), times.end());
  return times;
}

// The frame on screen t seconds after the first frame's start: the last one
// starting at or before it (a microsecond's rounding allowed).
size_t OnScreenAt(const std::vector<double>& times, double t) {
  const double instant = times.front() + t + 1e-6;
  return static_cast<size_t>(std::upper_bound(times.begin(), times.end(), instant) - times.begin()) - 1;
}

QImage LoadImage(const QByteArray& bytes) { return QImage::fromData(bytes, "JPEG"); }

QJsonObject ReadJson(const fs::path& path) {
  const std::string text = test_support::ReadWholeFile(path);
  return QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).object();
}

uint32_t LittleEndianAt(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
  return value;
}

// The BIF's images, by the offsets of its index.
std::vector<QImage> BifImages(const fs::path& path) {
  const std::string bytes = test_support::ReadWholeFile(path);
  std::vector<QImage> images;
  const uint32_t count = LittleEndianAt(bytes, 12);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t start = LittleEndianAt(bytes, 64 + 8 * i + 4), end = LittleEndianAt(bytes, 64 + 8 * i + 12);
    images.push_back(LoadImage(QByteArray(bytes.data() + start, static_cast<qsizetype>(end - start))));
  }
  return images;
}

struct ClipCase {
  const char* name;
  double codeBandShare;  // the code band's height over the shown frame's
};

void PrintTo(const ClipCase& clip, std::ostream* out) { *out << clip.name; }

class PreviewsExactness : public testing::TestWithParam<ClipCase> {};

TEST_P(PreviewsExactness, EveryTileIsTheFrameOnScreenAtItsCueStart) {
  const ClipCase& clip = GetParam();
  const std::vector<double> times = OracleTimes(Clip(clip.name));
  ASSERT_GT(times.size(), 10u);
  test_support::ScratchFolder scratch;
  PreviewsRequest request;
  request.videoPath = Clip(clip.name);
  request.folder = scratch.PathOf("previews");
  request.shape.intervalMs = 170;
  request.shape.columns = 4;
  request.shape.rows = 3;
  request.shape.tileWidth = 320;
  request.bif = true;
  request.quality = 95;
  request.workers = 3;
  const PreviewsOutcome outcome = MakePreviews(request);
  ASSERT_TRUE(outcome.made) << outcome.error;

  const QJsonObject record = ReadJson(fs::path(request.folder) / kPreviewsRecordName);
  const int width = record["tile"].toObject()["width"].toInt();
  const int height = record["tile"].toObject()["height"].toInt();
  const QJsonArray tiles = record["tiles"].toArray();
  const double endSeconds = record["video"].toObject()["duration_ms"].toDouble() / 1000;
  ASSERT_EQ(tiles.size(), static_cast<qsizetype>(std::ceil(endSeconds * 1000 / 170)));
  const std::vector<QImage> singles = BifImages(fs::path(request.folder) / kPreviewsBifName);
  ASSERT_EQ(singles.size(), static_cast<size_t>(tiles.size()));

  // The code reader expects a 40-row band on a 240-row frame.
  const int codeHeight = static_cast<int>(std::lround(height * clip.codeBandShare / (40.0 / 240.0)));
  std::vector<QImage> sheets;
  for (qsizetype i = 0; i < tiles.size(); ++i) {
    const QJsonObject tile = tiles[i].toObject();
    const auto sheet = static_cast<size_t>(tile["sheet"].toInt());
    while (sheets.size() <= sheet) {
      const fs::path file = fs::path(request.folder) / ("320 - 4x3/" + std::to_string(sheets.size()) + ".jpg");
      sheets.push_back(LoadImage(QByteArray::fromStdString(test_support::ReadWholeFile(file))));
      ASSERT_EQ(sheets.back().size(), QSize(4 * width, 3 * height));
    }
    const int startMs = tile["cue_start_ms"].toInt();
    const size_t expected = OnScreenAt(times, startMs / 1000.0);
    const int fromSheet = test_support::ReadFrameCode(sheets[sheet], tile["x"].toInt(), tile["y"].toInt(), width, codeHeight);
    const int fromBif = test_support::ReadFrameCode(singles[static_cast<size_t>(i)], 0, 0, width, codeHeight);
    EXPECT_EQ(fromSheet, static_cast<int>(expected)) << clip.name << " cue at " << startMs << " ms";
    EXPECT_EQ(fromBif, static_cast<int>(expected)) << clip.name << " BIF image at " << startMs << " ms";
    const double recorded = tile["time_ms"].toDouble() / 1000;
    EXPECT_NEAR(recorded, times[expected] - times.front(), 2e-6) << clip.name << " cue at " << startMs << " ms";
  }
  EXPECT_NEAR(endSeconds, tiles.last().toObject()["cue_end_ms"].toDouble() / 1000, 0.001);
}

INSTANTIATE_TEST_SUITE_P(Clips, PreviewsExactness,
                         testing::Values(ClipCase{"h264_bframes.mp4", 40.0 / 240}, ClipCase{"vfr.mkv", 40.0 / 240},
                                         ClipCase{"interlaced.mkv", 40.0 / 240}, ClipCase{"rotated.mp4", 40.0 / 240},
                                         ClipCase{"anamorphic.mkv", 40.0 / 576}, ClipCase{"mpeg2.ts", 40.0 / 240},
                                         ClipCase{"vp9.webm", 40.0 / 240}, ClipCase{"two_rate.mp4", 40.0 / 240}),
                         [](const testing::TestParamInfo<ClipCase>& info) {
                           std::string name = info.param.name;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace stillreel

// Sheets and stills of videos whose frames are not evenly spaced, end to end
// on the built program: the cells lie evenly in time over the video's own
// span, each the frame nearest its slot; the record's times and indexes are
// those of the frames shown, and a record's own times bring back every cell;
// and sheets of streams whose container's times are wrong (a raw MPEG
// stream, a clock that restarts) count and show the frames a decode gives.
// The oracle is the FFmpeg probe's list of frame times and the code each
// fixture frame carries (tools/make_fixtures.sh).
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "support/frame_code.h"
#include "support/program_copy.h"
#include "support/sheet_outputs.h"
#include "support/scratch.h"

// The leak check of the sanitizer build reads no thread-local storage in this
// process: GCC 12's LeakSanitizer crashes walking the dynamic thread-local
// blocks that the libraries this test loads leave behind (a known fault of
// its DTLS walk with newer glibc), after every test has passed. GLib's block
// per thread, which only that storage points to, is then no leak.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::LoadSavedPicture;
using test_support::SheetCellCodes;
using test_support::ReadJsonObject;
using test_support::ProgramCopy;
using test_support::ProgramRun;

constexpr int kCellWidth = 160, kCellHeight = 120;

std::string Clip(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

// Every frame's presentation time in milliseconds, in presentation order, as
// the FFmpeg probe decodes them.
std::vector<double> ProbedFrameTimesMs(const std::string& path) {
  const std::string command = "ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time "
                              "-of csv=p=0 '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<double> times;
  double seconds = 0;
  while (pipe && fscanf(pipe.get(), "%lf%*[^\n]", &seconds) == 1) times.push_back(seconds * 1000.0);
  return times;
}

// Where the file starts as players count (the earliest start of its streams), in milliseconds.
double ProbedFileStartMs(const std::string& path) {
  const std::string command = "ffprobe -v error -show_entries format=start_time -of csv=p=0 '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  double seconds = -1;
  double read = 0;
  while (pipe && fscanf(pipe.get(), "%lf%*[^\n]", &read) == 1) seconds = read;
  return seconds < 0 ? -1.0 : seconds * 1000.0;
}

// The frame whose start is nearest t0 + slot, the earlier of two as near.
int NearestFrame(const std::vector<double>& times, double slotMs) {
  size_t best = 0;
  for (size_t k = 1; k < times.size(); ++k)
    if (std::abs(times[k] - times[0] - slotMs) < std::abs(times[best] - times[0] - slotMs)) best = k;
  return static_cast<int>(best);
}

class FrameTimesProgramTest : public ::testing::Test {
 protected:
  FrameTimesProgramTest() { program_.InstallRealModule(); }

  fs::path Copy(const std::string& clip, const std::string& name) {
    const fs::path path = work_.path() / name;
    fs::copy_file(Clip(clip), path);
    return path;
  }
  ProgramRun Batch(std::vector<std::string> options) {
    options.insert(options.begin(), "--batch");
    return program_.Run(options);
  }

  ProgramCopy program_;
  test_support::ScratchFolder work_;
};

class UnevenFramesProgramTest : public FrameTimesProgramTest, public ::testing::WithParamInterface<const char*> {};
class UnevenSheetProgramTest : public FrameTimesProgramTest, public ::testing::WithParamInterface<const char*> {};

// 30 frames at 10 fps, 90 at 30 fps, 180 at 60 fps: the stated 10 fps would
// count 91 frames and put 42 of 64 cells on frames not on screen at their slots.
// Times shown count from the file's start: with the video 0.5 s after the
// audio, the slots and times are those of the video alone plus 0.5 s.
TEST_P(UnevenSheetProgramTest, CellsAreTheFramesNearestSlotsEvenlySpacedInTime) {
  const std::vector<double> times = ProbedFrameTimesMs(Clip(GetParam()));
  ASSERT_EQ(times.size(), 300u);
  const double fileStartMs = ProbedFileStartMs(Clip(GetParam()));
  ASSERT_GE(fileStartMs, 0.0);
  const double videoAfterFileMs = times.front() - fileStartMs;
  const fs::path video = Copy(GetParam(), std::string("sheet") + fs::path(GetParam()).extension().string());
  ProgramRun run = Batch({"--json", "--grid", "8x8", "--size", "160x120", video.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path picture = fs::path(video).replace_extension(".jpg");
  const QJsonObject record = ReadJsonObject(picture.string() + ".json");
  EXPECT_EQ(record["video"].toObject()["frame_count"].toInteger(), 300);
  const double spanMs = record["video"].toObject()["duration_ms"].toDouble();
  EXPECT_NEAR(spanMs, times.back() - times.front(), 101.0) << "to the end of the last frame";
  const std::vector<int> codes = SheetCellCodes(picture, 8, 8);
  const QJsonArray cells = record["cells"].toArray();
  ASSERT_EQ(cells.size(), 64);
  for (int i = 0; i < 64; ++i) {
    const QJsonObject cell = cells[i].toObject();
    const double slotMs = spanMs * (i + 1) / 65.0;
    EXPECT_NEAR(cell["slot_time_ms"].toDouble(), videoAfterFileMs + slotMs, 0.001) << "cell " << i;
    const int expected = NearestFrame(times, slotMs);
    EXPECT_EQ(codes[static_cast<size_t>(i)], expected) << "cell " << i;
    EXPECT_EQ(cell["frame_index"].toInteger(), expected) << "cell " << i;
    EXPECT_NEAR(cell["time_ms"].toDouble(), times[static_cast<size_t>(expected)] - fileStartMs, 0.001)
        << "cell " << i;
  }

  // The record's own times give every cell back.
  const fs::path again = Copy(GetParam(), std::string("again") + fs::path(GetParam()).extension().string());
  run = Batch({"--frames-from", picture.string() + ".json", "--json", again.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path againPicture = fs::path(again).replace_extension(".jpg");
  EXPECT_EQ(SheetCellCodes(againPicture, 8, 8), codes);
  const QJsonArray againCells = ReadJsonObject(againPicture.string() + ".json")["cells"].toArray();
  ASSERT_EQ(againCells.size(), 64);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(againCells[i].toObject()["frame_index"], cells[i].toObject()["frame_index"]) << "cell " << i;
    EXPECT_EQ(againCells[i].toObject()["time_ms"], cells[i].toObject()["time_ms"]) << "cell " << i;
  }
}

// The still is the frame on screen at its instant, its index that frame's
// place in presentation order; at 4 s that is the 30th frame at 30 fps after 3 s.
TEST_P(UnevenFramesProgramTest, AStillIsTheFrameOnScreenAndItsIndexItsPlace) {
  const fs::path video = Copy(GetParam(), std::string("still") + fs::path(GetParam()).extension().string());
  const struct {
    const char* position;
    int frame;
    double timeMs;
  } cases[] = {{"2", 20, 2000.0}, {"4", 60, 4000.0}, {"7", 180, 7000.0}};
  for (const auto& c : cases) {
    const fs::path picture = fs::path(video).replace_extension(".jpg");
    fs::remove(picture);
    ProgramRun run = Batch({"--json", "--grid", "1x1", "--position", c.position, "--size", "160x120", video.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test_support::StillCode(picture), c.frame) << c.position;
    const QJsonObject cell = ReadJsonObject(picture.string() + ".json")["cells"].toArray()[0].toObject();
    EXPECT_EQ(cell["frame_index"].toInteger(), c.frame) << c.position;
    EXPECT_NEAR(cell["time_ms"].toDouble(), c.timeMs, 1.0) << c.position;
    // And a still of that record's time is the same frame.
    const fs::path again = work_.path() / "again_still.mkv";
    fs::remove(again);
    fs::copy_file(video, again);
    fs::remove(work_.path() / "again_still.jpg");
    run = Batch({"--frames-from", picture.string() + ".json", again.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test_support::StillCode(work_.path() / "again_still.jpg"),
              c.frame)
        << c.position;
  }
}

std::string ClipTestName(const ::testing::TestParamInfo<const char*>& info) {
  const std::string clip = info.param;
  if (clip.find("delayed") != std::string::npos) return "delayed_mkv";
  return clip.find("webm") != std::string::npos ? "webm" : "mkv";
}

INSTANTIATE_TEST_SUITE_P(Clips, UnevenFramesProgramTest, ::testing::Values("three_rate.mkv", "three_rate.webm"),
                         ClipTestName);
INSTANTIATE_TEST_SUITE_P(Clips, UnevenSheetProgramTest,
                         ::testing::Values("three_rate.mkv", "three_rate.webm", "three_rate_delayed.mkv"),
                         ClipTestName);

// Evenly spaced files whose times the container gets wrong: a raw MPEG-1
// stream (made-up decode times, a duration guessed from the bit rate) and a
// small Matroska file whose clock restarts where its Cues do not show it. The
// count is the frames a sequential decode gives and cell i shows frame
// L / (N + 1) x i of them.
TEST_F(FrameTimesProgramTest, SheetsOfStreamsWithoutTrueTimesShowTheirFramesByTheCount) {
  const struct {
    const char* clip;
    int frames;
  } cases[] = {{"mpeg1_raw.m1v", 250}, {"small_restart.mkv", 147}};
  for (const auto& c : cases) {
    const fs::path video = Copy(c.clip, c.clip);
    const ProgramRun run = Batch({"--json", "--grid", "4x2", "--size", "160x120", video.string()});
    ASSERT_EQ(run.status, 0) << c.clip << run.err;
    const fs::path picture = fs::path(video).replace_extension(".jpg");
    const QJsonObject record = ReadJsonObject(picture.string() + ".json");
    EXPECT_EQ(record["video"].toObject()["frame_count"].toInteger(), c.frames) << c.clip;
    EXPECT_NEAR(record["video"].toObject()["duration_ms"].toDouble(), c.frames * 40.0, 0.001) << c.clip;
    const std::vector<int> codes = SheetCellCodes(picture, 4, 2);
    const QJsonArray cells = record["cells"].toArray();
    ASSERT_EQ(cells.size(), 8) << c.clip;
    for (int i = 0; i < 8; ++i) {
      const int expected = static_cast<int>(std::nearbyint(c.frames / 9.0 * (i + 1)));
      EXPECT_EQ(codes[static_cast<size_t>(i)], expected) << c.clip << " cell " << i;
      EXPECT_EQ(cells[i].toObject()["frame_index"].toInteger(), expected) << c.clip << " cell " << i;
      EXPECT_NEAR(cells[i].toObject()["time_ms"].toDouble(), expected * 40.0, 0.001) << c.clip << " cell " << i;
    }
  }
}

}  // namespace
}  // namespace stillreel

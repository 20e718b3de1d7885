// Times as a player shows them: a file's time counts from its start (the
// earliest start of its streams), which lies before the video's first frame
// when the audio starts first. The still at P is the frame a player shows at
// P, every time handed out counts from the file's start, and the frames by
// index still span the video alone. The oracle is ffprobe's file start and
// frame list, and the index drawn into every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sheet/grid_positions.h"
#include "video/frame_source.h"
#include "video/video_test_support.h"
#include "support/file_param_name.h"

namespace stillreel {
namespace {

using test_support::Fixture;
using test_support::ReadBlockCode;

// What ffprobe says of a clip: the file's start and each video frame's start
// in presentation order, in microseconds.
struct ProbedClip {
  int64_t fileStart = 0;
  std::vector<int64_t> frameStarts;
};

std::vector<double> ProbeNumbers(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<double> numbers;
  double value = 0;
  while (pipe && fscanf(pipe.get(), "%lf%*[^0-9\n-]", &value) == 1) numbers.push_back(value);
  return numbers;
}

int64_t Microseconds(double seconds) { return std::llround(seconds * 1e6); }

ProbedClip Probe(const std::string& path) {
  ProbedClip clip;
  const std::vector<double> start =
      ProbeNumbers("ffprobe -v error -show_entries format=start_time -of csv=p=0 '" + path + "'");
  if (!start.empty()) clip.fileStart = Microseconds(start.front());
  for (double t : ProbeNumbers("ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time "
                               "-of csv=p=0 '" + path + "'"))
    clip.frameStarts.push_back(Microseconds(t));
  return clip;
}

// The drawn index of the frame a player shows at microseconds after the file's
// start: the last one starting at or before it, the first before the first.
int64_t ShownAt(const ProbedClip& clip, int64_t microseconds) {
  int64_t shown = 0;
  while (shown + 1 < static_cast<int64_t>(clip.frameStarts.size()) &&
         clip.frameStarts[static_cast<size_t>(shown + 1)] - clip.fileStart <= microseconds)
    ++shown;
  return shown;
}

int64_t MicrosecondsOf(const StreamTime& time) {
  return std::llround(static_cast<double>(time.ticks) * time.timeBaseNum * 1e6 / time.timeBaseDen);
}

void OpenForFrames(FrameSource& source, const std::string& path, LengthNeeded length, AviFileInfo& info) {
  AviStreamInfo stream;
  ASSERT_TRUE(source.OpenFile(path) && source.GetVideoStream() && source.ReadFileInfo(info, length) &&
              source.ReadStreamInfo(stream));
  ASSERT_TRUE(source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
}

struct Clip {
  const char* file;
  int64_t videoAfterFileStartMs;  // by the clip's construction, which ffprobe must agree with
};

const Clip kClips[] = {
    {"delayed_video.mkv", 523},  // the audio first, by 0.5 s and the priming's 23 ms
    {"delayed_video.mp4", 500},  // the same as a QuickTime edit list
    {"video_first.mkv", 0},
    {"remuxed.ts", 23},         // audio priming in a remux
    {"h264_bframes.mkv", 23},   // likewise, in Matroska
    {"h264_bframes.mp4", 0},    // streams that start together
};

void PrintTo(const Clip& clip, std::ostream* out) { *out << clip.file; }

class PlayerTimes : public ::testing::TestWithParam<Clip> {
 protected:
  void SetUp() override {
    probed_ = Probe(Fixture(GetParam().file));
    ASSERT_EQ(probed_.frameStarts.size(), 200u);
    ASSERT_NEAR(probed_.frameStarts.front() - probed_.fileStart, GetParam().videoAfterFileStartMs * 1000, 1000);
  }
  ProbedClip probed_;
};

TEST_P(PlayerTimes, TheStillAtPIsTheFramePlayersShowAtPAndReportsItsTimeSinceTheFileStart) {
  FrameSource source;
  AviFileInfo info;
  OpenForFrames(source, Fixture(GetParam().file), LengthNeeded::No, info);
  // Before the first frame, on either side of a frame's start, and at the end.
  for (int64_t ms : {0, 300, 519, 524, 1000, 2500, 4020, 7990, 8010}) {
    const uint8_t* still = source.GetFrameShownAt(StreamTime{ms, 1, 1000});
    const int64_t end = probed_.frameStarts.back() + 40000 - probed_.fileStart;
    if (ms * 1000 >= end) {
      EXPECT_EQ(still, nullptr) << ms << " ms lies past the video's end";
      continue;
    }
    ASSERT_NE(still, nullptr) << ms << " ms";
    const int64_t expected = ShownAt(probed_, ms * 1000);
    EXPECT_EQ(ReadBlockCode(still), expected) << ms << " ms";
    StreamTime time;
    ASSERT_TRUE(source.ReadFrameTime(time));
    EXPECT_NEAR(MicrosecondsOf(time), probed_.frameStarts[static_cast<size_t>(expected)] - probed_.fileStart, 1)
        << ms << " ms";
  }
}

TEST_P(PlayerTimes, GridFramesSpanTheVideoAloneAndReportTheirTimesSinceTheFileStart) {
  for (bool planned : {false, true}) {
    FrameSource source;
    AviFileInfo info;
    OpenForFrames(source, Fixture(GetParam().file), LengthNeeded::Yes, info);
    ASSERT_EQ(info.dwLength, 200);
    std::vector<int64_t> indexes;
    for (int64_t i = 1; i <= 9; ++i) indexes.push_back(GridFramePosition(info.dwLength, 10, i).frameIndex);
    if (planned) {
      ASSERT_TRUE(source.PlanFrames(indexes));
    }
    for (int64_t index : indexes) {
      const uint8_t* frame = source.GetFrame(index);
      ASSERT_NE(frame, nullptr) << index;
      EXPECT_EQ(ReadBlockCode(frame), index) << index << (planned ? ", planned" : "");
      StreamTime time;
      ASSERT_TRUE(source.ReadFrameTime(time));
      EXPECT_NEAR(MicrosecondsOf(time), probed_.frameStarts[static_cast<size_t>(index)] - probed_.fileStart, 1)
          << index << (planned ? ", planned" : "");
    }
  }
}

TEST_P(PlayerTimes, TheDurationIsTheVideosOwnAndTheFirstFrameLiesAfterTheFileStart) {
  FrameSource source;
  AviFileInfo info;
  OpenForFrames(source, Fixture(GetParam().file), LengthNeeded::No, info);
  StreamTimes times;
  ASSERT_TRUE(source.ReadStreamTimes(times));
  EXPECT_EQ(MicrosecondsOf(times.duration), 8000000);
  EXPECT_NEAR(MicrosecondsOf(times.firstFrame), probed_.frameStarts.front() - probed_.fileStart, 1);
}

INSTANTIATE_TEST_SUITE_P(Clips, PlayerTimes, ::testing::ValuesIn(kClips), test_support::FileParamName<Clip>);

}  // namespace
}  // namespace stillreel

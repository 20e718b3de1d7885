// Frames by index are exact on every container and codec of the fixtures: a
// full sequential decode agrees with the FFmpeg command-line tool's own decode
// and with the index drawn into each frame, and fetching by index (seeking, in
// any order) gives byte for byte the frames of that sequential decode, both
// one fetch at a time and with the fetches planned ahead (decoded on workers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "video/core/exact_frame_reader.h"
#include "video/core/video_decoder.h"
#include "video/frame_source.h"
#include "video/video_test_support.h"
#include "support/file_param_name.h"

namespace stillreel {
namespace {

using test_support::DecodeSequentially;
using test_support::DibBytes;
using test_support::Fixture;
using test_support::ReadBlockCode;

struct ExactCase {
  const char* file;
  int64_t frames;     // what a sequential decode reaches
  bool codeFromZero;  // frame k shows k (false: k plus the code of frame 0, for a cut clip)
};

const ExactCase kConstantRateClips[] = {
    {"h264_bframes.mp4", 200, true},  {"h264_bframes.mkv", 200, true}, {"h264_25frames.mp4", 25, true},
    {"edit_list.mp4", 77, false},     {"mpeg2.ts", 150, true},         {"mpeg4_bframes.avi", 150, true},
    {"mjpeg.avi", 75, true},          {"vp9.webm", 100, true},         {"hevc10.mkv", 100, true},
    {"rotated.mp4", 50, true},        {"truncated.ts", 150, true},     {"odd641.mkv", 10, true},
    {"ntsc.mp4", 90, true},           {"intra_refresh.mkv", 150, true}, {"open_gop.mkv", 150, true},
    {"open_gop.ts", 150, true},        {"joined.ts", 150, true},
    {"restarted.mkv", 150, true},     {"leap.ts", 150, true},
    {"lying_keyframes.mp4", 150, true}, {"program_stream.mpg", 150, true},
    {"spliced.mp4", 150, true},       {"short_last.mov", 62, true},
    {"small_restart.mkv", 147, true}, {"early_restart.mkv", 147, true}, {"midgop_restart.mkv", 147, true},
    {"mpeg1_raw.m1v", 250, true},     {"mpeg2_raw.m2v", 150, true},
    {"cueless.mkv", 300, true},       {"short_cut.mp4", 42, false},
    {"one_cut.mp4", 199, false},
};

void PrintTo(const ExactCase& clip, std::ostream* out) { *out << clip.file; }

// The frames the FFmpeg command-line tool itself counts.
int64_t OracleFrameCount(const std::string& path) {
  std::string command = "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                        "stream=nb_read_frames -of csv=p=0 '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  long long count = -1;
  if (!pipe || fscanf(pipe.get(), "%lld", &count) != 1) return -1;
  return count;
}

std::vector<int64_t> SpreadOfIndexes(int64_t count) {
  std::vector<int64_t> order = {count - 1, 0,         count / 2, count / 2 + 1, count / 2 + 2, 3,
                                count - 2, count / 3, count / 2 - 1, 2 * count / 3, 1, count - 1};
  std::vector<int64_t> valid;
  for (int64_t k : order)
    if (k >= 0 && k < count) valid.push_back(k);
  return valid;
}

const test_support::SequentialDecode& Decode(const std::string& file) {
  static std::string cachedFile;
  static test_support::SequentialDecode cached;
  if (cachedFile != file) {
    cached = DecodeSequentially(Fixture(file));
    cachedFile = file;
  }
  return cached;
}

// How the fetches reach the video layer: one at a time on the calling thread,
// or announced first with PlanFrames so that workers decode them ahead.
enum class Fetching { OneByOne, Planned };

std::string FetchingName(Fetching fetching) { return fetching == Fetching::Planned ? "Planned" : "OneByOne"; }

void PrintTo(Fetching fetching, std::ostream* out) { *out << FetchingName(fetching); }

// Announces the fetches to come when the path is the planned one.
void Announce(FrameSource& source, Fetching fetching, const std::vector<int64_t>& indexes) {
  if (fetching == Fetching::Planned) {
    ASSERT_TRUE(source.PlanFrames(indexes));
  }
}

class ExactFrames : public ::testing::TestWithParam<ExactCase> {};

class ExactFetches : public ::testing::TestWithParam<std::tuple<ExactCase, Fetching>> {
 protected:
  const ExactCase& Clip() const { return std::get<0>(GetParam()); }
  Fetching Path() const { return std::get<1>(GetParam()); }
};

std::string FetchCaseName(const ::testing::TestParamInfo<std::tuple<ExactCase, Fetching>>& info) {
  return test_support::FileTestName(std::get<0>(info.param).file) + "_" +
         FetchingName(std::get<1>(info.param));
}

TEST_P(ExactFrames, SequentialDecodeMatchesTheCommandLineToolAndTheDrawnIndex) {
  const ExactCase& clip = GetParam();
  const test_support::SequentialDecode& decode = Decode(clip.file);
  int64_t count = static_cast<int64_t>(decode.frames.size());
  ASSERT_EQ(count, clip.frames);
  EXPECT_EQ(count, OracleFrameCount(Fixture(clip.file)));
  for (int64_t k : {int64_t{0}, int64_t{1}, count / 2, count - 1}) {
    std::vector<uint8_t> oracle = test_support::OracleFrame(Fixture(clip.file), k, decode.pixelFormat);
    EXPECT_TRUE(oracle == decode.frames[k].planes) << "frame " << k << " differs from the ffmpeg tool's";
  }
  int64_t offset = clip.codeFromZero ? 0 : ReadBlockCode(decode.frames[0].dib.data());
  for (int64_t k = 0; k < count; ++k)
    ASSERT_EQ(ReadBlockCode(decode.frames[k].dib.data()), k + offset) << "frame " << k;
}

TEST_P(ExactFetches, FetchingByIndexGivesTheSequentialFramesAndTheLength) {
  const ExactCase& clip = Clip();
  const test_support::SequentialDecode& decode = Decode(clip.file);
  int64_t count = static_cast<int64_t>(decode.frames.size());
  FrameSource source;
  ASSERT_TRUE(source.OpenFile(Fixture(clip.file)));
  ASSERT_TRUE(source.GetVideoStream());
  AviFileInfo info;
  ASSERT_TRUE(source.ReadFileInfo(info));
  EXPECT_EQ(info.dwLength, count);
  EXPECT_EQ(source.StreamLength().ValueOr(-1), count);
  AviStreamInfo stream;
  ASSERT_TRUE(source.ReadStreamInfo(stream));
  ASSERT_TRUE(source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  std::vector<int64_t> asked = SpreadOfIndexes(count);
  std::vector<int64_t> plan = asked;
  plan.insert(plan.end(), {count, -1, count - 1});  // past the end, before the start, and one more after them
  Announce(source, Path(), plan);
  for (int64_t k : asked) {
    std::vector<uint8_t> fetched = DibBytes(source.GetFrame(k));
    EXPECT_TRUE(fetched == decode.frames[k].dib) << "frame " << k << " differs from the sequential decode";
  }
  EXPECT_EQ(source.GetFrame(count), nullptr);
  EXPECT_EQ(source.GetFrame(-1), nullptr);
  EXPECT_NE(source.GetFrame(count - 1), nullptr) << "a fetch past the end must not spoil the next";
}

TEST_P(ExactFetches, FetchingEveryFrameInOrderGivesTheSequentialFrames) {
  const ExactCase& clip = Clip();
  const test_support::SequentialDecode& decode = Decode(clip.file);
  FrameSource source;
  AviStreamInfo stream;
  ASSERT_TRUE(source.OpenFile(Fixture(clip.file)) && source.GetVideoStream() && source.ReadStreamInfo(stream));
  ASSERT_TRUE(source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  std::vector<int64_t> asked;
  for (size_t k = 0; k < decode.frames.size(); k += 1 + k % 3) asked.push_back(static_cast<int64_t>(k));
  Announce(source, Path(), asked);
  for (int64_t k : asked)
    ASSERT_TRUE(DibBytes(source.GetFrame(k)) == decode.frames[static_cast<size_t>(k)].dib) << "frame " << k;
}

// A single still reads the file info without the length, which is then
// measured only when a fetch runs into the end of the stream or someone asks
// for it: the frames, the end and the length come out the same.
TEST_P(ExactFetches, FileInfoWithoutTheLengthLeavesTheFramesAndTheEndExact) {
  const ExactCase& clip = Clip();
  const test_support::SequentialDecode& decode = Decode(clip.file);
  int64_t count = static_cast<int64_t>(decode.frames.size());
  FrameSource measured;
  AviFileInfo full;
  ASSERT_TRUE(measured.OpenFile(Fixture(clip.file)) && measured.GetVideoStream() && measured.ReadFileInfo(full));
  FrameSource source;
  ASSERT_TRUE(source.OpenFile(Fixture(clip.file)) && source.GetVideoStream());
  EXPECT_EQ(source.StreamLength(LengthNeeded::No).ValueOr(-1), 0);
  AviFileInfo info;
  ASSERT_TRUE(source.ReadFileInfo(info, LengthNeeded::No));
  EXPECT_EQ(info.dwLength, 0);
  info.dwLength = full.dwLength;
  EXPECT_EQ(std::memcmp(&info, &full, sizeof info), 0) << "only dwLength may differ";
  AviStreamInfo stream;
  ASSERT_TRUE(source.ReadStreamInfo(stream));
  ASSERT_TRUE(source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  const int64_t farPastTheEnd = count * 1000 + 7;
  std::vector<int64_t> asked = {count / 2, count - 1, count, farPastTheEnd, 0, count / 2 + 1};
  Announce(source, Path(), asked);
  for (int64_t k : asked) {
    const uint8_t* frame = source.GetFrame(k);
    if (k >= count) EXPECT_EQ(frame, nullptr) << "frame " << k << " lies past the end";
    else EXPECT_TRUE(DibBytes(frame) == decode.frames[static_cast<size_t>(k)].dib) << "frame " << k;
  }
  // Measuring the length now moves the decoder under the reader; the next
  // fetch, just ahead of the last one, must still land on its frame.
  EXPECT_EQ(source.StreamLength().ValueOr(-1), count);
  ASSERT_TRUE(source.ReadFileInfo(info));
  EXPECT_EQ(info.dwLength, count);
  const int64_t next = std::min(count / 2 + 2, count - 1);
  EXPECT_TRUE(DibBytes(source.GetFrame(next)) == decode.frames[static_cast<size_t>(next)].dib) << "frame " << next;
}

// A reader that does not know the count answers what its decode shows and
// asks for the count only where the decode ran out before the index; told
// the count, it answers the same index without a second decode, even after
// its decoder was moved meanwhile (as measuring the count moves it).
TEST(ReaderWithoutTheCount, AnIndexTheDecodeRunsOutBeforeNeedsTheCountAndIsAnsweredOnceItIsKnown) {
  const std::string clip = Fixture("h264_bframes.mp4");
  const test_support::SequentialDecode sequential = DecodeSequentially(clip);
  const int64_t count = static_cast<int64_t>(sequential.frames.size());
  ASSERT_GT(count, 4);
  const struct {
    int64_t index;
    bool needsCount;
    bool inside;
  } cases[] = {{count / 2, false, true}, {count - 1, true, true}, {count, true, false}, {count + 3, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(clip) && decoder.SelectFirstVideoStream() && decoder.OpenCodec(1));
    StreamTiming timing = decoder.BaseTiming();
    timing.firstPts = sequential.frames.front().pts;
    ExactFrameReader reader(decoder, timing, std::nullopt);
    IndexFetch fetched = reader.Fetch(c.index);
    EXPECT_EQ(fetched.needsCount, c.needsCount);
    if (fetched.needsCount) {
      EXPECT_EQ(fetched.frame, nullptr);
      ASSERT_TRUE(decoder.SeekBefore(timing.firstPts));
      reader.ForgetPosition();
      reader.LearnFrameCount(count);
      fetched = reader.Fetch(c.index);
      EXPECT_FALSE(fetched.needsCount);
    }
    EXPECT_EQ(fetched.frame != nullptr, c.inside);
    if (c.inside) {
      EXPECT_EQ(reader.ShownFrameTime().ticks, sequential.frames[c.index].pts - timing.firstPts);
    }
  }
}

TEST(LengthNeeded, WithoutAStreamTheShortFormsFailAsTheFullOnesDo) {
  FrameSource source;
  AviFileInfo info;
  EXPECT_FALSE(source.ReadFileInfo(info, LengthNeeded::No));
  EXPECT_FALSE(source.StreamLength(LengthNeeded::No));
  ASSERT_TRUE(source.OpenFile(Fixture("h264_25frames.mp4")));
  EXPECT_FALSE(source.StreamLength(LengthNeeded::No)) << "no stream taken yet";
}

// Frames the same step apart have that step's rate, whatever the last one
// lasts: short_last.mov's last frame lasts 1/24000 s, so its container's
// average is 24.39 frames a second and would count a 63rd frame.
TEST(EvenlySpacedFrames, TheRateIsTheirStepAndTheCountTheFramesThatExist) {
  const struct {
    const char* file;
    int32_t rate, scale, length;
  } cases[] = {{"short_last.mov", 24, 1, 62}, {"ntsc.mp4", 30000, 1001, 90}, {"film.mp4", 24000, 1001, 96},
               {"h264_bframes.mkv", 25, 1, 200}};
  for (const auto& c : cases) {
    FrameSource source;
    AviFileInfo info;
    ASSERT_TRUE(source.OpenFile(Fixture(c.file)) && source.GetVideoStream() && source.ReadFileInfo(info)) << c.file;
    EXPECT_EQ(info.dwRate, c.rate) << c.file;
    EXPECT_EQ(info.dwScale, c.scale) << c.file;
    EXPECT_EQ(info.dwLength, c.length) << c.file;
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, ExactFrames, ::testing::ValuesIn(kConstantRateClips), test_support::FileParamName<ExactCase>);
INSTANTIATE_TEST_SUITE_P(Clips, ExactFetches,
                         ::testing::Combine(::testing::ValuesIn(kConstantRateClips),
                                          ::testing::Values(Fetching::OneByOne, Fetching::Planned)),
                         FetchCaseName);

}  // namespace
}  // namespace stillreel

namespace stillreel {
namespace {

// Frames not evenly spaced: frame k is still the k-th frame of a sequential
// decode, its time that frame's own (the FFmpeg probe's list), and the count
// the frames that exist, whatever rate the container states.
const ExactCase kUnevenClips[] = {
    {"two_rate.mp4", 75, true},
    {"two_rate_cut.mp4", 42, false},
    {"three_rate.mkv", 300, true},
    {"three_rate.webm", 300, true},
};

INSTANTIATE_TEST_SUITE_P(Uneven, ExactFrames, ::testing::ValuesIn(kUnevenClips), test_support::FileParamName<ExactCase>);
INSTANTIATE_TEST_SUITE_P(Uneven, ExactFetches,
                         ::testing::Combine(::testing::ValuesIn(kUnevenClips),
                                          ::testing::Values(Fetching::OneByOne, Fetching::Planned)),
                         FetchCaseName);

// Every frame's presentation time in microseconds, as the FFmpeg probe decodes them.
std::vector<int64_t> ProbedFrameTimes(const std::string& path) {
  const std::string command = "ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time "
                              "-of csv=p=0 '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<int64_t> times;
  double seconds = 0;
  while (pipe && fscanf(pipe.get(), "%lf%*[^\n]", &seconds) == 1) times.push_back(std::llround(seconds * 1e6));
  return times;
}

int64_t Microseconds(const StreamTime& time) {
  return time.ticks * time.timeBaseNum * 1000000 / time.timeBaseDen;
}

class ExactFetchesOfOneClip : public ::testing::TestWithParam<Fetching> {};

class UnevenFrameTimes : public ::testing::TestWithParam<std::tuple<ExactCase, Fetching>> {};

TEST_P(UnevenFrameTimes, EachIndexIsItsFrameWithItsOwnTimeAndTheNearestFrameIsFoundByTime) {
  const ExactCase& clip = std::get<0>(GetParam());
  const std::vector<int64_t> times = ProbedFrameTimes(Fixture(clip.file));
  ASSERT_EQ(static_cast<int64_t>(times.size()), clip.frames);
  FrameSource source;
  AviStreamInfo stream;
  ASSERT_TRUE(source.OpenFile(Fixture(clip.file)) && source.GetVideoStream() && source.ReadStreamInfo(stream));
  ASSERT_TRUE(source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  std::vector<int64_t> asked = SpreadOfIndexes(clip.frames);
  Announce(source, std::get<1>(GetParam()), asked);
  const int64_t firstCode = clip.codeFromZero ? 0 : ReadBlockCode(Decode(clip.file).frames[0].dib.data());
  for (int64_t k : asked) {
    const uint8_t* dib = source.GetFrame(k);
    ASSERT_NE(dib, nullptr) << "index " << k;
    EXPECT_EQ(ReadBlockCode(dib), k + firstCode);
    StreamTime time;
    int64_t index = -1;
    ASSERT_TRUE(source.ReadFrameTime(time) && source.ReadFrameIndex(index));
    EXPECT_EQ(index, k);
    EXPECT_EQ(Microseconds(time), times[static_cast<size_t>(k)] - times.front()) << "index " << k;
  }
  // Halfway between two frames the earlier is nearest; a microsecond later the later one.
  for (int64_t k : {int64_t{0}, clip.frames / 2, clip.frames - 2}) {
    const int64_t from = times[static_cast<size_t>(k)] - times.front();
    const int64_t to = times[static_cast<size_t>(k + 1)] - times.front();
    EXPECT_EQ(source.NearestFrameIndex(StreamTime{from, 1, 1000000}), k);
    if ((from + to) % 2 == 0) {
      EXPECT_EQ(source.NearestFrameIndex(StreamTime{(from + to) / 2, 1, 1000000}), k);
    }
    EXPECT_EQ(source.NearestFrameIndex(StreamTime{(from + to) / 2 + 1, 1, 1000000}), k + 1);
  }
  EXPECT_EQ(source.NearestFrameIndex(StreamTime{-5, 1, 1}), 0);
  EXPECT_EQ(source.NearestFrameIndex(StreamTime{3600, 1, 1}), clip.frames - 1);
}

INSTANTIATE_TEST_SUITE_P(Uneven, UnevenFrameTimes,
                         ::testing::Combine(::testing::ValuesIn(kUnevenClips),
                                          ::testing::Values(Fetching::OneByOne, Fetching::Planned)),
                         FetchCaseName);

// A raw MPEG-2 stream, soft-telecined: frames shown for three fields and for
// two, by the repeat_pict of each decoded frame (the FFmpeg probe's list in
// presentation order). Its demuxer's made-up times are no oracle here.
const ExactCase kTelecined{"telecined.m2v", 120, true};

// Its interlaced frames are deinterlaced on the way out, so the fetches are
// checked by the drawn codes below, not byte for byte against a plain decode.
INSTANTIATE_TEST_SUITE_P(Telecined, ExactFrames, ::testing::Values(kTelecined), test_support::FileParamName<ExactCase>);

// Each frame's start in microseconds: the sum of the fields shown before it
// (2 + repeat_pict each) at 60000/1001 fields a second.
std::vector<int64_t> TelecinedFrameTimes(const std::string& path) {
  const std::string command = "ffprobe -v error -select_streams v:0 -show_entries frame=repeat_pict "
                              "-of csv=p=0 '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<int64_t> times;
  int64_t fields = 0;
  int repeat = 0;
  while (pipe && fscanf(pipe.get(), " %d%*[^\n]", &repeat) == 1) {
    times.push_back(fields * 1001 * 1000000 / 60000);
    fields += 2 + repeat;
  }
  return times;
}

TEST_P(ExactFetchesOfOneClip, SoftTelecinedFramesHaveTheirOwnTimesAndTheStillIsTheFrameOnScreen) {
  const std::vector<int64_t> times = TelecinedFrameTimes(Fixture(kTelecined.file));
  ASSERT_EQ(times.size(), 120u);
  ASSERT_NE(times[2] - times[1], times[1] - times[0]) << "the fixture's frames last 3 and 2 fields";
  FrameSource source;
  AviStreamInfo stream;
  ASSERT_TRUE(source.OpenFile(Fixture(kTelecined.file)) && source.GetVideoStream() && source.ReadStreamInfo(stream));
  ASSERT_TRUE(source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  const std::vector<int64_t> asked = SpreadOfIndexes(120);
  Announce(source, GetParam(), asked);
  for (int64_t k : asked) {
    const uint8_t* dib = source.GetFrame(k);
    ASSERT_NE(dib, nullptr) << "index " << k;
    EXPECT_EQ(ReadBlockCode(dib), k);
    StreamTime time;
    ASSERT_TRUE(source.ReadFrameTime(time));
    EXPECT_NEAR(static_cast<double>(Microseconds(time)), static_cast<double>(times[static_cast<size_t>(k)]), 1.0)
        << "index " << k;
  }
  // The frame on screen 1, 2 and 3 s in is the last one starting at or before then.
  for (int64_t second : {1, 2, 3}) {
    const uint8_t* still = source.GetFrameShownAt(StreamTime{second, 1, 1});
    ASSERT_NE(still, nullptr);
    int64_t expected = 0;
    while (expected + 1 < 120 && times[static_cast<size_t>(expected + 1)] <= second * 1000000) ++expected;
    EXPECT_EQ(ReadBlockCode(still), expected) << second << " s";
  }
}

// Raw streams carry no times: the demuxer's made-up decode times put every
// frame after the first one frame late, so the still 1 s in came out a frame
// early. By the parser's count, frame 25 is on screen from 1 s at 25 fps.
TEST(RawMpegVideo, TheStillIsTheFrameOnScreenAtItsInstant) {
  for (const char* file : {"mpeg1_raw.m1v", "mpeg2_raw.m2v"}) {
    FrameSource source;
    AviStreamInfo stream;
    ASSERT_TRUE(source.OpenFile(Fixture(file)) && source.GetVideoStream() && source.ReadStreamInfo(stream)) << file;
    ASSERT_TRUE(source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame))) << file;
    for (const auto& [ms, frame] : {std::pair{1000, 25}, std::pair{1039, 25}, std::pair{1040, 26}, std::pair{0, 0}}) {
      const uint8_t* still = source.GetFrameShownAt(StreamTime{ms, 1, 1000});
      ASSERT_NE(still, nullptr) << file << " at " << ms << " ms";
      EXPECT_EQ(ReadBlockCode(still), frame) << file << " at " << ms << " ms";
      int64_t index = -1;
      ASSERT_TRUE(source.ReadFrameIndex(index));
      EXPECT_EQ(index, frame) << file << " at " << ms << " ms";
    }
    StreamTimes times;
    ASSERT_TRUE(source.ReadStreamTimes(times));
    EXPECT_EQ(times.duration.ticks * times.duration.timeBaseNum * 1000 / times.duration.timeBaseDen,
              std::string(file) == "mpeg1_raw.m1v" ? 10000 : 6000)
        << file << ": the length is the frames', not a guess from the bit rate";
  }
}

// vfr.mkv's muxer stamped two pairs of frames alike (1120 and 2280 ms; 1160
// and 2320 are missing): both frames of a pair count, and either index gives
// the later one, the frame on screen at their time.
TEST_P(ExactFetchesOfOneClip, FramesStampedAlikeBothCountAndShowTheLaterOne) {
  const std::vector<int64_t> times = ProbedFrameTimes(Fixture("vfr.mkv"));
  const test_support::SequentialDecode& decode = Decode("vfr.mkv");
  ASSERT_EQ(times.size(), 150u);
  ASSERT_EQ(decode.frames.size(), 150u);
  FrameSource source;
  AviFileInfo info;
  AviStreamInfo stream;
  ASSERT_TRUE(source.OpenFile(Fixture("vfr.mkv")) && source.GetVideoStream() && source.ReadFileInfo(info) &&
              source.ReadStreamInfo(stream));
  EXPECT_EQ(info.dwLength, 150);
  ASSERT_TRUE(source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  std::vector<int64_t> asked;
  for (int64_t k = 0; k < 150; ++k) asked.push_back(k);
  Announce(source, GetParam(), asked);
  int alike = 0;
  for (int64_t k : asked) {
    const size_t shown = k + 1 < 150 && times[static_cast<size_t>(k)] == times[static_cast<size_t>(k + 1)]
                             ? static_cast<size_t>(k + 1)
                             : static_cast<size_t>(k);
    alike += shown != static_cast<size_t>(k);
    ASSERT_TRUE(DibBytes(source.GetFrame(k)) == decode.frames[shown].dib) << "index " << k;
  }
  EXPECT_EQ(alike, 2) << "the fixture's two pairs";
}

INSTANTIATE_TEST_SUITE_P(Paths, ExactFetchesOfOneClip, ::testing::Values(Fetching::OneByOne, Fetching::Planned),
                         [](const ::testing::TestParamInfo<Fetching>& info) { return FetchingName(info.param); });

// Evenly spaced frames keep indexes by the rate and cost no read of the
// whole file: the video layer gives them no per-frame times.
TEST(EvenlySpacedFrames, KeepTheRateRule) {
  for (const ExactCase& clip : kConstantRateClips) {
    FrameSource source;
    ASSERT_TRUE(source.OpenFile(Fixture(clip.file)) && source.GetVideoStream()) << clip.file;
    EXPECT_FALSE(source.NearestFrameIndex(StreamTime{0, 1, 1})) << clip.file;
    // The cheap look already tells, so no packet is read for it.
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(Fixture(clip.file)) && decoder.SelectFirstVideoStream()) << clip.file;
    EXPECT_FALSE(SpacingMayVary(*decoder.Format(), *decoder.Stream(), decoder.BaseTiming().frameRate)) << clip.file;
  }
  for (const char* file : {"vfr.mkv", "two_rate.mp4", "two_rate_cut.mp4", "three_rate.mkv", "three_rate.webm"}) {
    FrameSource source;
    ASSERT_TRUE(source.OpenFile(Fixture(file)) && source.GetVideoStream()) << file;
    EXPECT_TRUE(source.NearestFrameIndex(StreamTime{0, 1, 1})) << file;
  }
}

}  // namespace
}  // namespace stillreel

// The FrameSource steps and the first step of a job, with their error values.
#include "video/frame_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/messages.h"
#include "support/message_recorder.h"
#include "support/scratch.h"
#include "video/core/ffmpeg_error.h"
#include "video/core/video_table.h"
#include "video/core/media_input.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::Fixture;

// A file beside the fixtures, removed at the end of the test.
struct ScratchFile {
  // The process id goes in front of the name, so the extension stays last and two test processes
  // do not write the same file.
  ScratchFile(const std::string& name, const std::string& bytes)
      : path(Fixture(std::to_string(getpid()) + "-" + name)) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // remove_all also copes with a path that has become a folder or is already gone; one test below
  // does both.
  ~ScratchFile() { std::filesystem::remove_all(path); }
  std::string path;
};

// The steps of the grab job up to the get-frame open.
struct OpenedSource {
  FrameSource source;
  AviFileInfo file;
  AviStreamInfo stream;
  bool Open(const std::string& path) {
    // The chain stops at the first step that fails, and the order is required: the stream step
    // needs an open file, and the steps after it need the stream. Use file and stream just when
    // this returns true.
    return source.OpenFile(path) && source.GetVideoStream() && source.StreamStart() &&
           source.StreamLength() && source.ReadFileInfo(file) && source.ReadStreamInfo(stream);
  }
};

// A failed step shows nothing: it gives the error value, which names the file
// and the reason, for the job to show.
TEST(FrameSource, AFileThatCannotBeOpenedFailsEveryStepWithItsPathAndReason) {
  // Recorder for shown messages. The check that it is still empty at the end proves that the steps
  // hand back their errors without showing them.
  test_support::MessageRecorder messages;
  const std::string path = Fixture("no such clip.mp4");
  FrameSource source;
  const Status opened = source.OpenFile(path);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.Error().what, MessageId::UnableToOpenFile);
  EXPECT_EQ(MessageText(opened.Error()), "Unable to open file:\n" + path + "\nNo such file or directory");
  // Each step after the failed open must itself fail with a false status or a null frame, so a
  // caller that misses the first error does not work on a file that never opened.
  EXPECT_FALSE(source.GetVideoStream());
  EXPECT_EQ(source.GetFrame(0), nullptr);
  EXPECT_EQ(source.GetFrameShownAt(StreamTime{0, 1, 1}), nullptr);
  StreamTime time;
  EXPECT_FALSE(source.ReadFrameTime(time));
  StreamTimes times;
  EXPECT_FALSE(source.ReadStreamTimes(times));
  EXPECT_TRUE(messages.shown.empty());
}

TEST(OpenProbedSource, OpensAClipWhoseFileInfoAndRateCanBeRead) {
  // The rate is checked as an exact pair, since 30000/1001 is about 29.97 frames a second and
  // would be lost in a rounded number.
  const struct {
    const char* clip;
    int32_t rate, scale;
  } cases[] = {{"h264_bframes.mkv", 25, 1}, {"ntsc.mp4", 30000, 1001}};
  for (const auto& c : cases) {
    FrameSource source;
    ASSERT_TRUE(OpenProbedSource(source, Fixture(c.clip), "")) << c.clip;
    int32_t rate = 0, scale = 0;
    ASSERT_TRUE(source.ReadFrameRate(rate, scale));
    EXPECT_EQ(rate, c.rate) << c.clip;
    EXPECT_EQ(scale, c.scale) << c.clip;
  }
  FrameSource source;
  ASSERT_TRUE(OpenProbedSource(source, Fixture("h264_bframes.mkv"), ""));
  ASSERT_TRUE(source.GetVideoStream());
  AviFileInfo info;
  ASSERT_TRUE(source.ReadFileInfo(info));
  EXPECT_EQ(info.dwWidth, 320);
  EXPECT_EQ(info.dwHeight, 240);
  EXPECT_EQ(info.dwLength, 200);
}

// The stream step names the file the user knows; the steps after it fail
// as nothing the user is told of.
TEST(FrameSource, AFileWithoutVideoSaysSoAtTheStreamStep) {
  test_support::MessageRecorder messages;
  for (const char* name : {"audio_only.m4a", "audio_only.mkv"}) {
    FrameSource source;
    // A file without video still opens; the lack shows at the stream step. The third argument is
    // the name for messages, and it comes back there in place of the fixture's own path.
    ASSERT_TRUE(OpenProbedSource(source, Fixture(name), "/home/u/song.m4a")) << name;
    const Status stream = source.GetVideoStream();
    ASSERT_FALSE(stream) << name;
    EXPECT_EQ(MessageText(stream.Error()), "The file has no video stream:\n/home/u/song.m4a") << name;
    EXPECT_FALSE(source.StreamStart());
    ASSERT_FALSE(source.StreamLength());
    // Unreported marks an error that is not meant for the user, who has already been told that
    // there is no video stream.
    EXPECT_EQ(source.StreamLength().Error().what, MessageId::Unreported);
    AviStreamInfo info;
    EXPECT_FALSE(source.ReadStreamInfo(info));
  }
  EXPECT_TRUE(messages.shown.empty());
}

// The reason is the cause alone; the table's message still names the call
// that failed, for STILLREEL_FFMPEG_LOG.
TEST(FrameSource, AFailedOpenSaysWhy) {
  // The file exists and is a regular one, so it passes the stat step and is turned down by FFmpeg
  // itself when no format is recognised.
  ScratchFile garbage("garbage.mp4", std::string(4096, 'x'));
  ScratchFile folder("a folder.mp4", "");
  // ScratchFile has just written a file at this path. It is replaced by a folder of the same name,
  // which still looks like a video by its extension.
  std::filesystem::remove(folder.path);
  std::filesystem::create_directory(folder.path);
  const struct {
    const char* name;
    std::string path, call, reason;
  } cases[] = {
      {"missing file", Fixture("no such clip.mp4"), "stat", "No such file or directory"},
      {"random bytes", garbage.path, "avformat_open_input", "Invalid data found when processing input"},
      {"a folder", folder.path, "stat", "Is a directory"},
  };
  for (const auto& c : cases) {
    FrameSource source;
    // The name given for messages differs from the path opened, so the text below proves that the
    // user sees the former.
    const Status opened = OpenProbedSource(source, c.path, "/home/u/the video.mkv");
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(MessageText(opened.Error()), "Unable to open file:\n/home/u/the video.mkv\n" + c.reason) << c.name;
    char message[256] = {};
    // The table is called directly here because its message keeps the name of the failed call,
    // which the user's text above leaves out.
    EXPECT_EQ(DirectVideoTable().open_reporting(c.path.c_str(), message, sizeof message), nullptr);
    // rfind from position 0 that returns 0 is a "starts with" test. It stops at the opening
    // bracket, so the error number that follows is not pinned down.
    EXPECT_EQ(std::string(message).rfind(c.call + ": " + c.reason + " (", 0), 0u) << c.name << ": " << message;
  }
  std::filesystem::remove(folder.path);
}

// Root reads every file, so run as root the open takes an ordinary user's identity.
TEST(FrameSource, AnUnreadableFileSaysPermissionDenied) {
  ScratchFile locked("locked.mp4", "data");
  std::filesystem::permissions(locked.path, std::filesystem::perms::none);
  // Permission bits do not stop root, so without the switch of identity the open would succeed and
  // the test would fail wherever it runs as root.
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    ASSERT_EQ(seteuid(65534), 0);
  }
  FrameSource source;
  const Status opened = OpenProbedSource(source, locked.path, "");
  if (asRoot) {
    // The identity is restored before the result is checked. A failed ASSERT returns from the
    // test, and returning earlier would leave the whole process, later tests included, as the
    // other user. The real user id is still root, which is what permits the way back.
    ASSERT_EQ(seteuid(0), 0);
  }
  ASSERT_FALSE(opened);
  EXPECT_EQ(MessageText(opened.Error()), "Unable to open file:\n" + locked.path + "\nPermission denied");
}

TEST(FrameSource, TheFailedCallIsLoggedWhenAsked) {
  ScratchFile garbage("logged.mp4", std::string(4096, 'x'));
  // The environment belongs to the whole process, so the variable is removed again as soon as the
  // output has been captured.
  setenv("STILLREEL_FFMPEG_LOG", "1", 1);
  ::testing::internal::CaptureStderr();
  FrameSource source;
  EXPECT_FALSE(source.OpenFile(garbage.path));
  const std::string logged = ::testing::internal::GetCapturedStderr();
  unsetenv("STILLREEL_FFMPEG_LOG");
  EXPECT_NE(logged.find("stillreel: avformat_open_input: Invalid data found when processing input"),
            std::string::npos)
      << logged;
  ::testing::internal::CaptureStderr();
  // The same source fails on the same file once more with the variable gone. Silence now shows
  // that the setting is looked up again and not remembered from the first failure.
  EXPECT_FALSE(source.OpenFile(garbage.path));
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("stillreel:"), std::string::npos) << "quiet by default";
}

TEST(FfmpegErrorReason, GivesTheReasonWithoutTheCallAndTheCode) {
  // Both ends are optional. "stat: not a regular file" loses its call and has no code to lose, "no
  // video stream" has neither and stays whole, and an empty message stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"avformat_open_input: No such file or directory (-2)", "No such file or directory"},
      {"avformat_find_stream_info: Invalid data found when processing input (-1094995529)",
       "Invalid data found when processing input"},
      {"stat: not a regular file", "not a regular file"},
      {"no video stream", "no video stream"},
      {"", ""},
  };
  for (const auto& [message, reason] : cases) EXPECT_EQ(FfmpegErrorReason(message), reason) << message;
}

TEST(FrameSource, AStreamWithoutADecoderFailsBothGetFrameOpens) {
  OpenedSource opened;
  // These steps succeed because the size and the length can be had without decoding. The missing
  // decoder matters only when frames are asked for.
  ASSERT_TRUE(opened.Open(Fixture("unknown_codec.avi")));
  EXPECT_EQ(opened.file.dwWidth, 320);
  EXPECT_EQ(opened.file.dwHeight, 240);
  EXPECT_EQ(opened.file.dwLength, 75) << "from the header when nothing can be decoded";
  EXPECT_FALSE(opened.source.OpenGetFrame(FrameSource::MakeFrameRequest(opened.stream.rcFrame)));
  const Status fallback = opened.source.OpenGetFrameBestDisplayFormat();
  ASSERT_FALSE(fallback);
  // The fallback is the last open a job can try, so its error is the one that has to carry the
  // cause.
  EXPECT_EQ(fallback.Error().what, MessageId::NoDecoder);
  EXPECT_EQ(fallback.Error().reason, "no decoder for this stream");
  EXPECT_EQ(opened.source.GetFrame(0), nullptr);
}

TEST(FrameSource, OddWidthFramesHavePaddedRows) {
  OpenedSource opened;
  ASSERT_TRUE(opened.Open(Fixture("odd641.mkv")));
  EXPECT_EQ(opened.stream.rcFrame.right, 641);
  EXPECT_EQ(opened.stream.rcFrame.bottom, 480);
  BitmapInfoHeader request = FrameSource::MakeFrameRequest(opened.stream.rcFrame);
  // A row holds 641 * 3 = 1923 bytes and is padded to the next multiple of four, 1924. Times 480
  // rows that gives 923520.
  EXPECT_EQ(request.biSizeImage, 923520);
  ASSERT_TRUE(opened.source.OpenGetFrame(request));
  const uint8_t* dib = opened.source.GetFrame(7);
  ASSERT_NE(dib, nullptr);
  BitmapInfoHeader header;
  // The header is copied out because a byte pointer gives no promise of the alignment the struct
  // needs.
  std::memcpy(&header, dib, sizeof header);
  EXPECT_EQ(std::memcmp(&header, &request, sizeof header), 0) << "the frame's header is the request";
  EXPECT_EQ(test_support::ReadBlockCode(dib), 7);
  // Pixels start after the 40-byte header and each row takes 1924 bytes, so offset 1923 within a
  // row is its one padding byte. It must be zero, or equal frames could differ in bytes that are
  // not picture.
  for (int row = 0; row < 480; ++row)
    ASSERT_EQ(dib[40 + row * 1924 + 1923], 0) << "padding byte of row " << row;
}

TEST(FrameSource, FramesWiderThan16384PixelsFailTheGetFrameOpen) {
  OpenedSource opened;
  ASSERT_TRUE(opened.Open(Fixture("wide16400.mkv")));
  // The width can still be read; the limit applies at the get-frame opens. Both are tried, so the
  // fallback cannot be a way round it.
  EXPECT_EQ(opened.file.dwWidth, 16400);
  EXPECT_FALSE(opened.source.OpenGetFrame(FrameSource::MakeFrameRequest(opened.stream.rcFrame)));
  EXPECT_FALSE(opened.source.OpenGetFrameBestDisplayFormat());
  EXPECT_EQ(opened.source.GetFrame(0), nullptr);
}

TEST(FrameSource, ARotatedClipComesOutUpright) {
  OpenedSource opened;
  ASSERT_TRUE(opened.Open(Fixture("rotated.mp4")));  // coded 240 x 320, turned a quarter
  // The sizes reported are those after the turn, so the request built from rcFrame below already
  // has the upright shape.
  EXPECT_EQ(opened.file.dwWidth, 320);
  EXPECT_EQ(opened.file.dwHeight, 240);
  EXPECT_EQ(opened.stream.rcFrame.right, 320);
  EXPECT_EQ(opened.stream.rcFrame.bottom, 240);
  ASSERT_TRUE(opened.source.OpenGetFrame(FrameSource::MakeFrameRequest(opened.stream.rcFrame)));
  for (int64_t k : {0, 37, 49}) {
    const uint8_t* dib = opened.source.GetFrame(k);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(test_support::ReadBlockCode(dib), k) << "the code band reads left to right at the top";
  }
}

TEST(FrameSource, ARequestOtherThanTheStreamsFallsBackToTheBestDisplayFormat) {
  OpenedSource opened;
  ASSERT_TRUE(opened.Open(Fixture("h264_25frames.mp4")));
  // A frame request is matched and not converted to: half the size is refused here, and 16 bits a
  // pixel below. Neither refusal spoils the source, because the fallback still opens afterwards.
  EXPECT_FALSE(opened.source.OpenGetFrame(FrameSource::MakeFrameRequest(FrameRect{0, 0, 160, 120})));
  BitmapInfoHeader sixteenBits = FrameSource::MakeFrameRequest(opened.stream.rcFrame);
  sixteenBits.biBitCount = 16;
  EXPECT_FALSE(opened.source.OpenGetFrame(sixteenBits));
  ASSERT_TRUE(opened.source.OpenGetFrameBestDisplayFormat());
  const uint8_t* dib = opened.source.GetFrame(24);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(test_support::ReadBlockCode(dib), 24);
  // The 25 frames have indexes 0 to 24, so 25 is the first one past the end.
  EXPECT_EQ(opened.source.GetFrame(25), nullptr);
}

TEST(FrameSource, StepsOutOfOrderFailAndReleaseIsRepeatable) {
  FrameSource source;
  EXPECT_FALSE(source.GetVideoStream());
  EXPECT_FALSE(source.StreamStart());
  AviFileInfo info;
  EXPECT_FALSE(source.ReadFileInfo(info));
  EXPECT_FALSE(source.OpenGetFrameBestDisplayFormat());
  ASSERT_TRUE(source.OpenFile(Fixture("h264_25frames.mp4")));
  EXPECT_FALSE(source.OpenGetFrameBestDisplayFormat()) << "no stream yet";
  ASSERT_TRUE(source.GetVideoStream());
  ASSERT_TRUE(source.OpenGetFrameBestDisplayFormat());
  EXPECT_NE(source.GetFrame(3), nullptr);
  // Release also ends the get-frame state, so frame 3, which was there a moment ago, now gives
  // null. The second call finds nothing to release and must do no harm.
  source.Release();
  EXPECT_EQ(source.GetFrame(3), nullptr);
  source.Release();
  ASSERT_TRUE(source.OpenFile(Fixture("h264_25frames.mp4")));  // reusable after release
  EXPECT_TRUE(source.GetVideoStream());
}

using test_support::ScratchFolder;

// A copy of the fixture clip under another name in the folder.
std::string CopyFixture(const ScratchFolder& folder, const std::string& fixture, const std::string& name) {
  // copy_file throws when it fails or when the target exists, so a bad copy ends the test here and
  // does not look like a failed open later.
  std::filesystem::copy_file(Fixture(fixture), folder.path() / name);
  return folder.PathOf(name);
}

TEST(FrameSource, OpensFilesWithNonAsciiNames) {
  ScratchFolder folder;
  // The name is given as UTF-8 bytes. The literal is split after \xAD because a hex escape takes
  // in every hex digit that follows, and the d and e of "deo" would be read as part of it.
  std::string path = CopyFixture(folder, "h264_25frames.mp4", "v\xC3\xAD" "deo \xE5\xBD\xB1\xE7\x89\x87.mp4");
  OpenedSource opened;
  ASSERT_TRUE(opened.Open(path));
  ASSERT_TRUE(opened.source.OpenGetFrameBestDisplayFormat());
  EXPECT_EQ(test_support::ReadBlockCode(opened.source.GetFrame(12)), 12);
}

TEST(FrameSource, NamesThatLookLikeProtocolsAreLocalFiles) {
  ScratchFolder folder;
  // FFmpeg has a protocol called concat, so a bare name with this prefix would be taken for a list
  // of files if it were handed over unchanged.
  CopyFixture(folder, "h264_25frames.mp4", "concat:clip.mp4");
  std::filesystem::path previous = std::filesystem::current_path();
  // The name has to be relative to begin with "concat:", and that needs the current folder to be
  // the scratch one. The current folder is shared by the whole process, so the results are kept in
  // bools and the folder is put back before anything is checked.
  std::filesystem::current_path(folder.path());
  OpenedSource opened;
  const bool openedRelative = opened.Open("concat:clip.mp4");
  FrameSource network;
  // A URL gets no special treatment either and must fail to open.
  const bool openedNetwork = static_cast<bool>(network.OpenFile("http://127.0.0.1:9/clip.mp4"));
  std::filesystem::current_path(previous);
  EXPECT_TRUE(openedRelative) << "a relative name is a file in the current folder";
  EXPECT_FALSE(openedNetwork);
  EXPECT_EQ(opened.file.dwLength, 25);
}

}  // namespace
}  // namespace stillreel

namespace stillreel {
namespace {

// Every frame of the job's indexes, by one source driven as the grab job
// drives it; `between` runs right after the open, before anything is read.
template <typename Between>
std::vector<std::vector<uint8_t>> GridFrames(const std::string& path, const std::vector<int64_t>& indexes,
                                             Between between) {
  FrameSource source;
  // A step that fails gives an empty list, while a fetch that fails gives an empty entry in a full
  // list. Callers check the size first and the entries after it.
  if (!source.OpenFile(path)) return {};
  // The earliest moment at which a change to the path can matter: the source has the file open but
  // has not yet been asked for its stream, length or frames.
  between();
  AviStreamInfo stream;
  if (!source.GetVideoStream() || source.StreamLength().ValueOr(0) <= 0 || !source.ReadStreamInfo(stream) ||
      !source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)) || !source.PlanFrames(indexes))
    return {};
  std::vector<std::vector<uint8_t>> frames;
  for (int64_t index : indexes) {
    const uint8_t* dib = source.GetFrame(index);
    // The bytes are copied at once, because the source is destroyed on return and the frame's
    // pointer would not outlive it.
    frames.push_back(dib ? test_support::DibBytes(dib) : std::vector<uint8_t>{});
  }
  return frames;
}

// A file renamed over the video while a job runs is never read: the probe,
// the timeline of a file whose timestamps jump, the count, the plan's workers
// and a rewind to the top all read the file the job opened, directly or
// through the frame-server module's script.
TEST(OneOpenOfTheFile, AFileRenamedOverTheVideoMidJobLeavesTheJobOnTheOriginal) {
  const struct {
    const char* clip;
    bool throughScript;
  } cases[] = {{"h264_bframes.mp4", false}, {"h264_bframes.mp4", true}, {"joined.ts", false}};
  const std::vector<int64_t> indexes{0, 20, 45, 70, 95, 120, 140, 145, 149};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.clip) + (c.throughScript ? " through a script" : ""));
    test_support::ScratchFolder work;
    const std::string video =
        work.PathOf(std::string("video.") + (std::string(c.clip).ends_with(".ts") ? "ts" : "mp4"));
    const std::string other = work.PathOf("other.mp4");
    std::filesystem::copy_file(Fixture(c.clip), video);
    std::filesystem::copy_file(Fixture("h264_25frames.mp4"), other);
    const std::string script = work.PathOf("VB263.avs");
    std::ofstream(script, std::ios::binary) << "SetMemoryMax(32)\r\nDirectshowSource(\"" << video
                                            << "\")\r\nreturn last\r\n\r\n";
    const std::string opened = c.throughScript ? script : video;
    // The expected frames come from the fixture itself, which is not renamed, with nothing done in
    // between.
    const auto expected = GridFrames(Fixture(c.clip), indexes, [] {});
    ASSERT_EQ(expected.size(), indexes.size());
    // The rename puts the 25-frame clip under the video's name in one step, while the file already
    // open stays readable without a name. Any later open by path would get the short clip, where
    // index 45 and those after it do not exist.
    const auto frames = GridFrames(opened, indexes, [&] { std::filesystem::rename(other, video); });
    ASSERT_EQ(frames.size(), indexes.size());
    for (size_t i = 0; i < indexes.size(); ++i) {
      // Two missing frames would compare equal, so the expected one must first be shown to exist.
      ASSERT_FALSE(expected[i].empty()) << indexes[i];
      EXPECT_TRUE(frames[i] == expected[i]) << "frame " << indexes[i];
    }
  }
}

// A second source opened on the first one's file (as the seek-bar previews'
// workers are) reads that open, not whatever the path names by then.
TEST(OneOpenOfTheFile, ASourceOpenedOnAnothersFileReadsItsOpenAfterARename) {
  test_support::ScratchFolder work;
  const std::string video = work.PathOf("video.mp4");
  const std::string other = work.PathOf("other.mp4");
  std::filesystem::copy_file(Fixture("h264_bframes.mp4"), video);
  std::filesystem::copy_file(Fixture("h264_25frames.mp4"), other);
  FrameSource first;
  ASSERT_TRUE(first.OpenFile(video));
  std::filesystem::rename(other, video);
  FrameSource second;
  // By now the path names the 25-frame clip, so opening by path would give the wrong file. The
  // length of 200 and the code of frame 120 tell the two apart.
  ASSERT_TRUE(second.OpenSameFile(first));
  AviStreamInfo stream;
  ASSERT_TRUE(second.GetVideoStream() && second.ReadStreamInfo(stream) &&
              second.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  EXPECT_EQ(second.StreamLength().ValueOr(0), 200);
  EXPECT_EQ(test_support::ReadBlockCode(second.GetFrame(120)), 120);
}

// 400 copies of one stream as MPEG-TS, whose program table holds only the
// first ones: the demuxer meets the rest as it reads. The streams the header
// declared are all it ever has (each one more would cost a parser, and while
// probing a decoder), and the first stream's frames are those of the stream
// alone, fetched one by one and planned.
TEST(ManyStreams, ATransportStreamOfHundredsOfStreamsGivesItsFirstStreamsFrames) {
  test_support::ScratchFolder work;
  auto remux = [](int copies, const std::string& out) {
    // Needs the ffmpeg program on the search path. Every further "-map 0:v" adds the same video to
    // the output as one more stream, and "-c copy" moves the packets without encoding, so all
    // copies hold the same frames. The quotes keep paths with blanks whole in the shell.
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel fatal -y -i '" + Fixture("h264_25frames.mp4") + "'";
    for (int i = 0; i < copies; ++i) command += " -map 0:v";
    return std::system((command + " -c copy '" + out + "'").c_str()) == 0;
  };
  const std::string one = work.PathOf("one.ts"), many = work.PathOf("many.ts");
  ASSERT_TRUE(remux(1, one) && remux(400, many));

  std::string error;
  FormatContextPtr format = OpenMediaInput(many, error);
  ASSERT_TRUE(format) << error;
  const unsigned declared = format->nb_streams;
  // The two bounds guard the premise: several streams must be declared, but not all 400, or
  // reading on would meet no new ones.
  ASSERT_GT(declared, 1u);
  ASSERT_LT(declared, 400u) << "the program table lists them all: the file shows nothing";
  ASSERT_TRUE(ProbeStreams(*format, error)) << error;
  // The file is read to its end because undeclared streams turn up during reading. The packet is
  // reused, so its data is released on every round. The stream count must then be what it was
  // after the open.
  PacketPtr packet = MakePacket();
  while (av_read_frame(format.get(), packet.get()) >= 0) av_packet_unref(packet.get());
  EXPECT_EQ(format->nb_streams, declared);

  std::vector<int64_t> indexes(25);
  for (int64_t i = 0; i < 25; ++i) indexes[static_cast<size_t>(i)] = i;
  // The file with a single stream is the reference. Its size is checked before the comparison,
  // since two failed runs would both give an empty list and compare equal.
  const auto expected = GridFrames(one, indexes, [] {});
  ASSERT_EQ(expected.size(), indexes.size());
  EXPECT_TRUE(GridFrames(many, indexes, [] {}) == expected) << "planned";
  FrameSource single;
  ASSERT_TRUE(single.OpenFile(many) && single.GetVideoStream());
  AviStreamInfo stream;
  ASSERT_TRUE(single.ReadStreamInfo(stream) && single.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  // Without a plan, the fetches start at the last frame, go back to the first and then to the
  // middle, so each has to find its place among the packets of all the other streams.
  for (int64_t index : {int64_t{24}, int64_t{0}, int64_t{13}}) {
    const uint8_t* dib = single.GetFrame(index);
    ASSERT_NE(dib, nullptr) << index;
    EXPECT_TRUE(test_support::DibBytes(dib) == expected[static_cast<size_t>(index)]) << "one by one, frame " << index;
  }
}

}  // namespace
}  // namespace stillreel

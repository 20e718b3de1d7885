// The frame-server module: scripts open their media through it, bad scripts
// and missing media fail the open, and without the module no script opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/messages.h"
#include "video/frame_server_module.h"
#include "video/frame_source.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::Fixture;

// The fixture is its own message service: what the program shows ends up in shown_, so a test can
// check both the text and that nothing was shown. Scripts are written to a folder beside the media
// fixtures.
class FrameServer : public ::testing::Test, public MessageService {
 protected:
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder, which matters because the destructor removes it whole.
  FrameServer() : folder_(std::filesystem::path(Fixture("")) / ("scripts-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    SetMessageService(this);
  }
  ~FrameServer() override {
    // The message service and the module path are settings outside this object. They are reset
    // here so that the next test neither calls a destroyed fixture nor loads the module that this
    // test chose.
    SetMessageService(nullptr);
    SetFrameServerModulePathForTesting("");
    std::filesystem::remove_all(folder_);
  }
  void Show(const std::string& text, const std::string&, MessageIcon) override { shown_.push_back(text); }

  std::string WriteScript(const std::string& name, const std::string& text) {
    std::string path = (folder_ / name).string();
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before the path is returned. Binary mode keeps the \r\n line ends as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The script the program writes for a media file.
  std::string ProgramScript(const std::string& media) {
    return "SetMemoryMax(32)\r\nDirectshowSource(\"" + media + "\")\r\nreturn last\r\n\r\n";
  }

  std::filesystem::path folder_;
  std::vector<std::string> shown_;
};

TEST_F(FrameServer, TheProgramsScriptOpensItsMediaWithTheSameFrames) {
  std::string script = WriteScript("VB263.avs", ProgramScript(Fixture("h264_bframes.mp4")));
  FrameSource viaScript, direct;
  AviFileInfo info;
  AviStreamInfo stream;
  ASSERT_TRUE(viaScript.OpenFile(script) && viaScript.GetVideoStream() && viaScript.ReadFileInfo(info) &&
              viaScript.ReadStreamInfo(stream));
  EXPECT_EQ(info.dwWidth, 320);
  EXPECT_EQ(info.dwHeight, 240);
  EXPECT_EQ(info.dwLength, 200);
  // A failed length turns into -1, which cannot pass for the 200 expected.
  EXPECT_EQ(viaScript.StreamLength().ValueOr(-1), 200);
  ASSERT_TRUE(viaScript.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  ASSERT_TRUE(direct.OpenFile(Fixture("h264_bframes.mp4")) && direct.GetVideoStream() &&
              direct.OpenGetFrameBestDisplayFormat());
  // The order goes back from 150 to 0 and then forward, so fetches cannot rely on plain sequential
  // decoding. The code drawn in each frame tells its index, and the bytes are then compared with
  // those of a source opened without the script.
  for (int64_t k : {150, 0, 77}) {
    const uint8_t* dib = viaScript.GetFrame(k);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(test_support::ReadBlockCode(dib), k);
    EXPECT_TRUE(test_support::DibBytes(dib) == test_support::DibBytes(direct.GetFrame(k)));
  }
  EXPECT_EQ(viaScript.GetFrame(200), nullptr);
  StreamTime time;
  EXPECT_FALSE(viaScript.ReadFrameTime(time)) << "the fetch past the end gave nothing";
  const uint8_t* still = viaScript.GetFrameShownAt(StreamTime{2, 1, 1});
  ASSERT_NE(still, nullptr);
  // The clip runs at 25 frames a second, so the frame shown at 2 seconds is 2 * 25 = 50.
  EXPECT_EQ(test_support::ReadBlockCode(still), 50);
  ASSERT_TRUE(viaScript.ReadFrameTime(time));
  // Ticks times num / den are seconds, and the factor 1000 makes them milliseconds. The first
  // operand is widened to 64 bits so that the whole product is computed in that width.
  EXPECT_EQ(int64_t{time.ticks} * time.timeBaseNum * 1000 / time.timeBaseDen, 2000);
  StreamTimes times;
  ASSERT_TRUE(viaScript.ReadStreamTimes(times));
  EXPECT_EQ(times.timesKnown, 1);
  // 200 frames at 25 a second last 8 seconds, or 8000 ms.
  EXPECT_EQ(int64_t{times.duration.ticks} * times.duration.timeBaseNum * 1000 / times.duration.timeBaseDen, 8000);
  FrameSource probed;
  EXPECT_TRUE(OpenProbedSource(probed, script, ""));
  EXPECT_TRUE(shown_.empty());
}

TEST_F(FrameServer, APlanThroughTheModuleGivesTheSameFramesWithinTheScriptsBudget) {
  // 8 MB holds about 36 frames of 320x240, fewer than the plan asks for.
  std::string script = WriteScript("small.avs", "SetMemoryMax(8)\r\nDirectshowSource(\"" +
                                                    Fixture("h264_bframes.mp4") + "\")\r\n");
  FrameSource viaScript, direct;
  AviStreamInfo stream;
  ASSERT_TRUE(viaScript.OpenFile(script) && viaScript.GetVideoStream() && viaScript.ReadStreamInfo(stream) &&
              viaScript.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  ASSERT_TRUE(direct.OpenFile(Fixture("h264_bframes.mp4")) && direct.GetVideoStream() &&
              direct.OpenGetFrameBestDisplayFormat());
  std::vector<int64_t> plan;
  // Indexes 0, 3 and so on up to 198 make 67 frames, nearly twice what the budget holds, so the
  // plan cannot be met by keeping every frame in memory. The byte comparison below shows that a
  // tight budget does not change the pictures.
  for (int64_t k = 0; k < 200; k += 3) plan.push_back(k);
  ASSERT_TRUE(viaScript.PlanFrames(plan));
  for (int64_t k : plan)
    ASSERT_TRUE(test_support::DibBytes(viaScript.GetFrame(k)) == test_support::DibBytes(direct.GetFrame(k)))
        << "frame " << k;
  int32_t rate = 0, scale = 0;
  EXPECT_TRUE(viaScript.ReadFrameRate(rate, scale));
  // The quotient is compared, not the pair, so 25/1 and 25000/1000 would both pass.
  EXPECT_EQ(rate / scale, 25);
}

TEST_F(FrameServer, TheExtensionIsMatchedInAnyCase) {
  std::string script = WriteScript("Job.AvS", ProgramScript(Fixture("h264_25frames.mp4")));
  FrameSource source;
  EXPECT_TRUE(source.OpenFile(script));
  // Just the last extension counts: "b.avs.mp4" is a media file, and a bare "avs" has no extension
  // at all.
  EXPECT_TRUE(IsFrameServerScriptPath("/a/b.AVS"));
  EXPECT_FALSE(IsFrameServerScriptPath("/a/b.avs.mp4"));
  EXPECT_FALSE(IsFrameServerScriptPath("avs"));
}

TEST_F(FrameServer, BadScriptsAndMissingMediaFailTheOpen) {
  // The reason of the media's failed open comes back through the module; a
  // script it cannot read says so.
  const std::string unreadable =
      "\nnot a frame-server script that can be read (it names no video, or has a line that is refused)";
  const struct {
    const char* name;
    std::string text, reasonLine;
  } cases[] = {
      {"unknown.avs", "SetMemoryMax(32)\r\nImageSource(\"" + Fixture("h264_25frames.mp4") + "\")\r\nreturn last\r\n",
       unreadable},
      {"missing.avs", ProgramScript(Fixture("no such clip.mkv")), "\nNo such file or directory"},
      {"empty.avs", ProgramScript(""), unreadable},
      {"folder.avs", ProgramScript(Fixture("")), "\nIs a directory"},
  };
  for (const auto& [name, text, reasonLine] : cases) {
    std::string script = WriteScript(name, text);
    FrameSource source;
    EXPECT_FALSE(source.OpenFile(script)) << name;
    // The expected text names the script, which is the file that was opened, and not the media
    // inside it; the media's own reason follows on the last line.
    const Status probed = OpenProbedSource(source, script, "");
    ASSERT_FALSE(probed) << name;
    EXPECT_EQ(MessageText(probed.Error()), "Unable to open file:\n" + script + reasonLine);
  }
}

TEST_F(FrameServer, TheScriptsMemoryBudgetReachesTheVideoLayerClamped) {
  std::string script = WriteScript("big.avs", "SetMemoryMax(1000000)\nDirectshowSource(\"" +
                                                  Fixture("h264_25frames.mp4") + "\")\n");
  ModuleHandle module;
  const StillreelVideoTable* table = LoadFrameServerModule(module);
  ASSERT_NE(table, nullptr);
  StillreelVideo* video = table->open(script.c_str());
  ASSERT_NE(video, nullptr);
  // The million megabytes asked for come down to 4096, and the table reports bytes: 4096 * 1024 *
  // 1024 = 4294967296. That is beyond 32 bits, hence the int64_t on the first factor.
  EXPECT_EQ(table->memory_budget(video), int64_t{4096} * 1024 * 1024);
  // The video came from this table's open, so it is given back through the same table, while the
  // module handle is still in scope.
  table->file_release(video);
}

TEST_F(FrameServer, WithoutTheModuleNoScriptOpens) {
  std::string script = WriteScript("VB263.avs", ProgramScript(Fixture("h264_25frames.mp4")));
  // The test's folder exists but holds no file of this name, so loading fails because the module
  // is absent.
  SetFrameServerModulePathForTesting((folder_ / "libstillreel-frameserver.so").string());
  FrameSource source;
  EXPECT_FALSE(source.OpenFile(script));
  const Status probed = OpenProbedSource(source, script, "");
  ASSERT_FALSE(probed);
  // With no module to blame by version or size, the message ends at the path and has no reason
  // line.
  EXPECT_EQ(MessageText(probed.Error()), "Unable to open file:\n" + script);
  EXPECT_TRUE(source.OpenFile(Fixture("h264_25frames.mp4"))) << "media files need no module";
}

// Each module's entries abort: any call past the refusal would end the test.
TEST_F(FrameServer, AStaleOrShortTableIsRefusedWithAMessageNamingTheModule) {
  // The size is taken from the table type this test is built with, so the expected text follows
  // the table when members are added. The short module's table ends just before get_frame_open,
  // which makes that member's offset the size it reports.
  const std::string kNeeds = std::to_string(sizeof(StillreelVideoTable));
  const struct {
    const char* module;
    std::string reason;
  } cases[] = {
      {STILLREEL_STALE_TABLE_MODULE, std::string("The frame-server module ") + STILLREEL_STALE_TABLE_MODULE +
                                         " serves version 4 of the video table; this program needs version " + std::to_string(stillreel::kVideoTableAbiVersion) + "."},
      {STILLREEL_SHORT_TABLE_MODULE, std::string("The frame-server module ") + STILLREEL_SHORT_TABLE_MODULE +
                                         " serves a video table of " +
                                         std::to_string(offsetof(StillreelVideoTable, get_frame_open)) +
                                         " bytes; this program needs " + kNeeds + "."},
  };
  const std::string script = WriteScript("VB263.avs", ProgramScript(Fixture("h264_25frames.mp4")));
  for (const auto& [module, reason] : cases) {
    SCOPED_TRACE(module);
    SetFrameServerModulePathForTesting(module);
    ModuleHandle handle;
    std::string refusal;
    EXPECT_EQ(LoadFrameServerModule(handle, &refusal), nullptr);
    // A refusal must also leave the handle empty, so that a caller is not left holding a module
    // whose table it may not use.
    EXPECT_FALSE(handle);
    EXPECT_EQ(refusal, reason);
    // Cleared for each module, so that the count of one below covers this module's message alone.
    shown_.clear();
    FrameSource source;
    const Status opened = OpenProbedSource(source, script, "");
    ASSERT_FALSE(opened);
    // The failed open just returns its error. ShowError is the step that sends it to the message
    // service, and so into shown_.
    ShowError(opened.Error());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "Unable to open file:\n" + script + "\n" + reason);
    EXPECT_FALSE(source.GetVideoStream());
    EXPECT_EQ(source.GetFrame(0), nullptr);
  }
}

TEST_F(FrameServer, AFileThatIsNotTheModuleIsNotLoaded) {
  // The file exists under the module's name but holds plain text, so here its content makes the
  // load fail, where the earlier test had no file at all.
  std::string impostor = WriteScript("libstillreel-frameserver.so", "not a library");
  SetFrameServerModulePathForTesting(impostor);
  ModuleHandle module;
  EXPECT_EQ(LoadFrameServerModule(module), nullptr);
  EXPECT_FALSE(module);
}

}  // namespace
}  // namespace stillreel

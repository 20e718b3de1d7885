// Frames too large for memory, end to end: past the decoder's pixel limit
// (stated by the container, or declared only by frames after the first) they
// are refused with their size and the limit; within it, under the
// thumbnailer's address-space limit, a run ends with its picture or a line,
// never an abort or a hang.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/program_copy.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramCopy;
using test_support::ProgramRun;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

constexpr const char* kLimitText = "more than the 89478485 pixels";

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc ^= static_cast<unsigned char>(byte);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

std::string BigEndian(uint32_t value, int bytes) {
  std::string out;
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
  return out;
}

// Every PNG header of 4000x4000 from the `from`-th on says 16000x16000 (CRC made good).
void EnlargePngHeaders(std::string& bytes, int from) {
  const std::string header = "IHDR" + BigEndian(4000, 4) + BigEndian(4000, 4);
  int seen = 0;
  for (size_t at = bytes.find(header); at != std::string::npos; at = bytes.find(header, at + 1)) {
    if (seen++ < from) continue;
    bytes.replace(at + 4, 8, BigEndian(16000, 4) + BigEndian(16000, 4));
    bytes.replace(at + 17, 4, BigEndian(Crc32(bytes.substr(at, 17)), 4));
  }
}

// Matroska's PixelWidth (B0) and PixelHeight (BA) of 4000, two bytes each, made 16000.
void EnlargeTrackSize(std::string& bytes) {
  for (const char id : {'\xB0', '\xBA'}) {
    const std::string element = std::string(1, id) + "\x82" + BigEndian(4000, 2);
    const size_t at = bytes.find(element);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + 2, 2, BigEndian(16000, 2));
  }
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

class HugeFramesTest : public ::testing::Test {
 protected:
  HugeFramesTest() { program_.InstallRealModule(); }

  // Ten one-bit PNG frames of 4000x4000 in Matroska (21 KB), the header of
  // each from frameFrom on saying 16000x16000, and the track too when asked.
  fs::path Bomb(const std::string& name, int frameFrom, bool trackToo) {
    const fs::path plain = work_.path() / "plain.mkv";
    if (!fs::exists(plain)) {
      EXPECT_EQ(Shell("ffmpeg -v error -y -f lavfi -i color=c=black:s=4000x4000:r=5:d=2 -c:v png -pix_fmt monob '" +
                      plain.string() + "'"),
                0);
    }
    std::string bytes = ReadWholeFile(plain);
    EnlargePngHeaders(bytes, frameFrom);
    if (trackToo) EnlargeTrackSize(bytes);
    const fs::path bomb = work_.path() / name;
    WriteWholeFile(bomb, bytes);
    return bomb;
  }

  ProgramCopy program_;
  test_support::ScratchFolder work_;
};

TEST_F(HugeFramesTest, FramesPastThePixelLimitAreRefusedWithTheirSize) {
  const fs::path stated = Bomb("stated.mkv", 0, true), declared = Bomb("declared.mkv", 1, false);
  for (const fs::path& video : {stated, declared}) {
    const std::array<std::vector<std::string>, 3> runs = {{
        {"/i", video.string(), "/m", "2x2", "/o", (work_.path() / "single.jpg").string()},
        {"--batch", "--grid", "2x2", video.string()},
        {"--thumbnail", "-s", "256", video.string(), (work_.path() / "thumb.png").string()},
    }};
    for (const auto& arguments : runs) {
      SCOPED_TRACE(video.filename().string() + " " + arguments[0]);
      const ProgramRun run = program_.Run(arguments);
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_NE(run.err.find("16000x16000 pixels"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(kLimitText), std::string::npos) << run.err;
    }
  }
  for (const char* picture : {"single.jpg", "declared.jpg", "stated.jpg", "thumb.png"})
    EXPECT_FALSE(fs::exists(work_.path() / picture)) << picture;
}

// 8192x8192 H.264 (within the pixel limit), made once per build tree: the
// encoder needs about a gigabyte for a few seconds.
fs::path Huge8kClip() {
  const fs::path clip = fs::path(STILLREEL_BUILD_FOLDER) / "fixtures" / "huge" / "h264_8192.mp4";
  if (fs::exists(clip)) return clip;
  fs::create_directories(clip.parent_path());
  const fs::path part = clip.string() + "." + std::to_string(getpid()) + ".mp4";
  const std::string command = "ffmpeg -v error -y -f lavfi -i color=c=gray:s=8192x8192:r=5:d=1 -c:v libx264 "
                              "-preset ultrafast -threads 1 -x264-params rc-lookahead=0:sync-lookahead=0 "
                              "-pix_fmt yuv420p '" + part.string() + "'";
  if (Shell(command) == 0) fs::rename(part, clip);
  return clip;
}

// The thumbnailer's 2 GiB of address space once left threads unable to start
// (a hang to the time limit) and an allocation failing (an abort); tighter
// limits leave less. Each run ends with the picture or one line, in time.
TEST_F(HugeFramesTest, HugeFramesWithinTheLimitEndWithThePictureOrALine) {
  const fs::path clip = Huge8kClip();
  ASSERT_TRUE(fs::exists(clip));
  const fs::path output = work_.path() / "thumb.png";
  // Sanitizers reserve far more address space than any limit worth setting,
  // and the program sets none under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::vector<const char*> limits{"unlimited"};
#else
  const std::vector<const char*> limits{"unlimited", "1200000", "600000"};
#endif
  for (const char* limit : limits) {
    for (const char* size : {"4096", "1024"}) {
      SCOPED_TRACE(std::string("ulimit -v ") + limit + ", -s " + size);
      fs::remove(output);
      const std::vector<std::string> launcher{"/bin/sh", "-c", std::string("ulimit -v ") + limit + " && exec \"$0\" \"$@\""};
      const ProgramRun run =
          program_.Start({"--thumbnail", "--time-limit", "60", "-s", size, clip.string(), output.string()}, launcher)
              .Finish();
      EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << run.err;
      EXPECT_EQ(run.err.find("gave up at the time limit"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("Thread creation error"), std::string::npos) << run.err;
      if (run.status == 1) {
        EXPECT_NE(run.err.find("stillreel --thumbnail: " + clip.string() + ": "), std::string::npos) << run.err;
      }
      if (std::string(limit) == "unlimited") {
        EXPECT_EQ(run.status, 0) << "within the thumbnailer's own limit";
      }
    }
  }
}

}  // namespace
}  // namespace stillreel

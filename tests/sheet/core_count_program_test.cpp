// A sheet must not depend on the machine: how many cores the program may use
// decides how its cells are shared among decoding workers and how many
// threads each decoder runs, and so where each decode starts. The sheet of
// every clip of the exactness table is the same picture, byte for byte, at 1,
// 2, 4 and all the cores this process may use (the program inherits the
// process's CPU affinity).
#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_copy.h"
#include "support/scratch.h"
#include "support/file_param_name.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Limits this process, and the programs it starts, to the first `cores` of
// the CPUs it may use; restores the whole set when it goes.
class CoreLimit {
 public:
  explicit CoreLimit(int cores) {
    sched_getaffinity(0, sizeof all_, &all_);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    sched_setaffinity(0, sizeof some, &some);
  }
  ~CoreLimit() { sched_setaffinity(0, sizeof all_, &all_); }
  CoreLimit(const CoreLimit&) = delete;
  CoreLimit& operator=(const CoreLimit&) = delete;

 private:
  cpu_set_t all_;
};

int UsableCores() {
  cpu_set_t allowed;
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

class SheetAtEveryCoreCount : public ::testing::TestWithParam<const char*> {};

TEST_P(SheetAtEveryCoreCount, IsTheSamePicture) {
  test_support::ProgramCopy program;
  program.InstallRealModule();
  test_support::ScratchFolder work;
  const fs::path input = work.path() / GetParam();
  fs::copy_file(std::string(STILLREEL_VIDEO_FIXTURES) + "/" + GetParam(), input);
  const int all = UsableCores();
  std::string reference;
  for (int cores : {all, 1, 2, 4}) {
    if (cores > all) continue;
    const fs::path output = work.path() / ("sheet_" + std::to_string(cores) + ".jpg");
    test_support::ProgramRun run;
    {
      CoreLimit limit(cores);
      run = program.Run({"/i", input.string(), "/m", "8x8", "/s", "80x60", "/o", output.string()});
    }
    ASSERT_EQ(run.status, 0) << cores << " cores: " << run.err;
    const std::string sheet = Bytes(output);
    if (reference.empty()) reference = sheet;
    else EXPECT_TRUE(sheet == reference) << "the sheet at " << cores << " cores differs from the one at " << all;
  }
}

// The clips of the frame exactness table (tests/video/frame_exactness_test.cpp).
INSTANTIATE_TEST_SUITE_P(
    Clips, SheetAtEveryCoreCount,
    ::testing::Values("h264_bframes.mp4", "h264_bframes.mkv", "h264_25frames.mp4", "edit_list.mp4", "mpeg2.ts",
                      "mpeg4_bframes.avi", "mjpeg.avi", "vp9.webm", "hevc10.mkv", "rotated.mp4", "truncated.ts",
                      "odd641.mkv", "ntsc.mp4", "intra_refresh.mkv", "open_gop.mkv", "open_gop.ts", "joined.ts",
                      "restarted.mkv", "leap.ts", "lying_keyframes.mp4", "program_stream.mpg", "spliced.mp4",
                      "one_cut.mp4"),
    test_support::FileParamName<const char*>);

}  // namespace
}  // namespace stillreel

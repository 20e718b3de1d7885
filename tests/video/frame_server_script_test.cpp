// The frame-server script reader: what it accepts, and that it refuses
// everything else.
#include "video/core/frame_server_script.h"

#include <gtest/gtest.h>

#include <string>

namespace stillreel {
namespace {

// Stands for the folder the script lies in. A relative media path is joined to it, so
// "clips/c.avi" must come out as "/scripts/clips/c.avi", while an absolute path stays as written.
constexpr const char* kFolder = "/scripts/";

TEST(FrameServerScript, AcceptsTheProgramsOwnScriptAndItsVariants) {
  struct Case {
    const char* text;
    const char* media;
    int64_t megabytes;
  };
  // Together the rows fix what is let through: names in any case, blanks inside the parentheses,
  // comment lines, named extra arguments, and a # inside quotes, which belongs to the path. Of two
  // clips the last one wins, text after the return line is not read, and a script without
  // SetMemoryMax gets 32 megabytes.
  const Case cases[] = {
      {"SetMemoryMax(32)\r\nDirectshowSource(\"/v/a.mkv\")\r\nreturn last\r\n\r\n", "/v/a.mkv", 32},
      {"setmemorymax( 64 )\ndirectshowsource(\"/v/b.mp4\", fps=25, audio=false, seek=true)\nRETURN   LAST", "/v/b.mp4",
       64},
      {"# made by hand\n\n\t DirectShowSource(\"/v/a # b.mkv\")  # the clip\n", "/v/a # b.mkv", 32},
      {"DirectshowSource(\"/v/first.mkv\")\nDirectshowSource(\"/v/second.mkv\")\nlast\n", "/v/second.mkv", 32},
      {"DirectshowSource(\"clips/c.avi\")\nreturn last\n", "/scripts/clips/c.avi", 32},
      {"DirectshowSource(\"/v/d.mkv\")\nreturn last\nAnything(at all after the end\n", "/v/d.mkv", 32},
      {"DirectshowSource(\"/v/e.mkv\", title=\"x, y\")\n", "/v/e.mkv", 32},
  };
  for (const Case& c : cases) {
    std::optional<FrameServerScript> script = ParseFrameServerScript(c.text, kFolder);
    ASSERT_TRUE(script) << c.text;
    EXPECT_EQ(script->mediaPath, c.media) << c.text;
    EXPECT_EQ(script->memoryMegabytes, c.megabytes) << c.text;
  }
}

TEST(FrameServerScript, ClampsTheMemoryBudget) {
  // A number out of range is moved to the nearer limit and the script still opens. The twelve
  // nines do not fit 32 bits, so a narrow conversion would show up here as a wrong budget.
  const std::pair<const char*, int64_t> cases[] = {
      {"SetMemoryMax(0)", kMinMemoryMegabytes},           {"SetMemoryMax(-5)", kMinMemoryMegabytes},
      {"SetMemoryMax(999999999999)", kMaxMemoryMegabytes}, {"SetMemoryMax(512)", 512},
  };
  for (const auto& [line, expected] : cases) {
    std::optional<FrameServerScript> script =
        ParseFrameServerScript(std::string(line) + "\nDirectshowSource(\"/v/a.mkv\")\n", kFolder);
    ASSERT_TRUE(script) << line;
    EXPECT_EQ(script->memoryMegabytes, expected) << line;
  }
}

TEST(FrameServerScript, RefusesAnythingElse) {
  // One bad line refuses the whole script, even after a valid clip. A budget that is not a whole
  // number is refused too, unlike a whole number out of range, which is clamped.
  const char* cases[] = {
      "",
      "SetMemoryMax(32)\nreturn last\n",  // no clip
      "DirectshowSource(\"\")\n",         // an empty path is no clip
      "AviSource(\"/v/a.avi\")\n",
      "DirectshowSource(\"/v/a.mkv\")\nImageSource(\"/v/b.png\")\n",
      "DirectshowSource(\"/v/a.mkv\"\n",
      "DirectshowSource(\"/v/a.mkv)\n",
      "DirectshowSource(/v/a.mkv)\n",
      "DirectshowSource(\"/v/a.mkv\") trailing\n",
      "DirectshowSource(\"/v/a.mkv\", 25)\n",  // extra arguments must be named
      "DirectshowSource(fps=25)\n",
      "clip = DirectshowSource(\"/v/a.mkv\")\n",
      "SetMemoryMax(\"32\")\nDirectshowSource(\"/v/a.mkv\")\n",
      "SetMemoryMax(1.5)\nDirectshowSource(\"/v/a.mkv\")\n",
      "SetMemoryMax()\nDirectshowSource(\"/v/a.mkv\")\n",
      "DirectshowSource(\"/v/a.mkv\")\nreturn clip\n",
      "DirectshowSource(\"/v/a.mkv\").Trim(0, 10)\n",
  };
  for (const char* text : cases) EXPECT_FALSE(ParseFrameServerScript(text, kFolder)) << text;
}

TEST(FrameServerScript, ReadsAtMost64KiB) {
  std::string clip = "DirectshowSource(\"/v/a.mkv\")\n";
  // The clip line, one # and the x's add up to exactly kMaxScriptBytes. The filler is a comment,
  // so in the longer text below length alone can cause the refusal.
  std::string fits = clip + "#" + std::string(kMaxScriptBytes - clip.size() - 1, 'x');
  ASSERT_EQ(static_cast<int64_t>(fits.size()), kMaxScriptBytes);
  EXPECT_TRUE(ParseFrameServerScript(fits, kFolder));
  EXPECT_FALSE(ParseFrameServerScript(fits + "x", kFolder));
  EXPECT_FALSE(ReadFrameServerScript("/nonexistent/folder/job.avs"));
}

}  // namespace
}  // namespace stillreel

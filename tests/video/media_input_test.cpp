// A media file is opened as that one file: lists and playlists that name other
// files are refused, and a picture's name is not read as a sequence pattern.
// Each list is first opened with FFmpeg's defaults, to show it is a list
// FFmpeg would follow.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch.h"
#include "video/core/media_input.h"
#include "video/frame_source.h"
#include "video_test_support.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;
using test_support::WriteWholeFile;

struct ListCase {
  const char* name;
  const char* demuxer;  // what FFmpeg's own probing takes the file for
  const char* clip;     // copied beside the list, which names it
  const char* text;
};

const ListCase kLists[] = {
    {"ffconcat list", "concat", "h264_25frames.mp4", "ffconcat version 1.0\nfile h264_25frames.mp4\n"},
    {"HLS playlist", "hls", "mpeg2.ts",
     "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:6.0,\nmpeg2.ts\n#EXT-X-ENDLIST\n"},
    {"DASH manifest", "dash", "h264_25frames.mp4",
     "<?xml version=\"1.0\"?>\n"
     "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\" "
     "type=\"static\" mediaPresentationDuration=\"PT1S\" minBufferTime=\"PT1S\"><Period>"
     "<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\" bandwidth=\"100000\">"
     "<BaseURL>h264_25frames.mp4</BaseURL></Representation></AdaptationSet></Period></MPD>\n"},
};

// The demuxer FFmpeg picks with its own defaults, and whether it then finds a video stream.
std::string DefaultDemuxer(const fs::path& path, int& width) {
  QuietFfmpegLog();
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, LocalFileUrl(path.string()).c_str(), nullptr, nullptr) < 0) return "";
  FormatContextPtr owned(context);
  width = 0;
  if (avformat_find_stream_info(context, nullptr) >= 0)
    for (unsigned i = 0; i < context->nb_streams; ++i)
      if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) width = context->streams[i]->codecpar->width;
  return context->iformat->name;
}

// The list as "video.mp4", beside a copy of the clip it names.
fs::path WriteList(const ScratchFolder& folder, const ListCase& list) {
  fs::copy_file(test_support::Fixture(list.clip), folder.path() / list.clip);
  const fs::path path = folder.path() / "video.mp4";
  WriteWholeFile(path, list.text);
  return path;
}

TEST(MediaInputTest, ListsAndPlaylistsNamedMp4AreRefused) {
  for (const ListCase& list : kLists) {
    SCOPED_TRACE(list.name);
    ScratchFolder folder;
    const fs::path path = WriteList(folder, list);
    int width = 0;
    ASSERT_EQ(DefaultDemuxer(path, width), list.demuxer);
    ASSERT_EQ(width, 320) << "FFmpeg's defaults follow the list to the clip";

    std::string error;
    FormatContextPtr opened = OpenMediaInput(path.string(), error);
    EXPECT_TRUE(opened == nullptr || !ProbeStreams(*opened, error)) << "opened as " << opened->iformat->name;
    EXPECT_FALSE(error.empty());
  }
}

// The program's own path and the frame-server module's both refuse the list.
TEST(MediaInputTest, ListsAreRefusedDirectlyAndThroughAScript) {
  for (const ListCase& list : kLists) {
    SCOPED_TRACE(list.name);
    ScratchFolder folder;
    const fs::path path = WriteList(folder, list);
    const fs::path script = folder.path() / "VB263.avs";
    WriteWholeFile(script, "SetMemoryMax(32)\r\nDirectshowSource(\"" + path.string() + "\")\r\nreturn last\r\n");
    for (const fs::path& opened : {path, script}) {
      FrameSource source;
      EXPECT_FALSE(source.OpenFile(opened.string()) && source.GetVideoStream()) << opened;
    }
  }
}

// A 24-bit BMP of one colour.
std::string Bmp(int32_t width, int32_t height) {
  const int32_t rowBytes = (width * 3 + 3) / 4 * 4;
  const int32_t size = 54 + rowBytes * height;
  std::string bytes(static_cast<size_t>(size), '\0');
  auto put = [&bytes](size_t at, int32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (size_t i = 54; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x80);
  return bytes;
}

TEST(MediaInputTest, PictureNamedLikeASequencePatternIsReadAlone) {
  ScratchFolder folder;
  const fs::path pattern = folder.path() / "frame%d.bmp";
  WriteWholeFile(pattern, Bmp(2, 2));
  for (int n = 0; n < 4; ++n) WriteWholeFile(folder.path() / ("frame" + std::to_string(n) + ".bmp"), Bmp(4, 4));
  int width = 0;
  ASSERT_EQ(DefaultDemuxer(pattern, width), "image2");
  ASSERT_EQ(width, 4) << "FFmpeg's defaults read the numbered pictures";

  std::string error;
  FormatContextPtr opened = OpenMediaInput(pattern.string(), error);
  ASSERT_TRUE(opened) << error;
  ASSERT_TRUE(ProbeStreams(*opened, error)) << error;
  ASSERT_EQ(opened->nb_streams, 1u);
  EXPECT_EQ(opened->streams[0]->codecpar->width, 2);
}

}  // namespace
}  // namespace stillreel

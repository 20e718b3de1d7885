// The index files of the previews, read back as a player reads them: the
// WebVTT cues, the image playlist by its line grammar, and the BIF by a
// reader of its own written from the format's description.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "previews/previews_files.h"
#include "previews/previews_layout.h"

namespace stillreel {
namespace {

PreviewsShape Shape(int64_t intervalMs, int32_t columns, int32_t rows, int32_t width, int32_t height) {
  PreviewsShape shape;
  shape.intervalMs = intervalMs;
  shape.columns = columns;
  shape.rows = rows;
  shape.tileWidth = width;
  shape.tileHeight = height;
  return shape;
}

// Splits at line feeds; a final one adds no empty line, and a carriage return would stay in the
// line and break the comparisons.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PreviewCues, OneTileAnIntervalWhileItStartsBeforeTheEndAndTheLastEndsAtTheEnd) {
  struct Case {
    int64_t durationUs, intervalMs;
    size_t count;
    int64_t lastStart, lastEnd;
  };
  // The count is the duration over the interval, rounded up and at least one: 8040 ms over 170 ms
  // is 47.3, so 48 cues, the last starting at 47 * 170 = 7990. The end is rounded up to whole
  // milliseconds.
  const Case cases[] = {
      {65'000'000, 10'000, 7, 60'000, 65'000},  // a short last cue
      {60'000'000, 10'000, 6, 50'000, 60'000},  // no tile starts at the end itself
      {60'000'001, 10'000, 7, 60'000, 60'001},  // a microsecond past: a tile, and its cue not empty
      {8'040'000, 170, 48, 7'990, 8'040},
      {500, 10'000, 1, 0, 1},                   // shorter than a millisecond
      {0, 10'000, 1, 0, 1},
  };
  for (const Case& c : cases) {
    const std::vector<PreviewCue> cues = PreviewCues(c.durationUs, c.intervalMs);
    ASSERT_EQ(cues.size(), c.count) << c.durationUs;
    EXPECT_EQ(cues.back().startMs, c.lastStart) << c.durationUs;
    EXPECT_EQ(cues.back().endMs, c.lastEnd) << c.durationUs;
    // The last cue was checked above. The others start on multiples of the interval and end where
    // the next begins, with no gap or overlap.
    for (size_t i = 0; i + 1 < cues.size(); ++i) {
      EXPECT_EQ(cues[i].startMs, static_cast<int64_t>(i) * c.intervalMs);
      EXPECT_EQ(cues[i].endMs, cues[i + 1].startMs);
    }
  }
}

TEST(TileHeight, FollowsTheShownShape) {
  struct Case {
    int32_t width, shownWidth, shownHeight, height;
  };
  // The height is the width times shown height over shown width, rounded: 320 * 320 / 240 is 426.7
  // and gives 427, and 320 * 480 / 641 is 239.6 and gives 240.
  const Case cases[] = {
      {320, 1920, 1080, 180}, {320, 1024, 576, 180},  // anamorphic 720x576 shown 16:9
      {320, 240, 320, 427},                           // portrait after a rotation
      {320, 641, 480, 240}, {3, 2, 1, 2},             // 1.5 rounds to even
      {1, 16400, 16, 1},                              // never below one row
  };
  for (const Case& c : cases)
    EXPECT_EQ(TileHeightFor(c.width, c.shownWidth, c.shownHeight), c.height) << c.shownWidth << "x" << c.shownHeight;
}

TEST(CueTime, HoursMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(CueTimeText(0), "00:00:00.000");
  EXPECT_EQ(CueTimeText(3'723'004), "01:02:03.004");
  // The hours take a third digit when needed and do not wrap, which the timing pattern in ParseVtt
  // allows for.
  EXPECT_EQ(CueTimeText(360'000'000), "100:00:00.000");
}

// A WebVTT cue as a player parses it.
struct ParsedCue {
  int64_t startMs = 0, endMs = 0;
  // Kept as written in the cue, with its percent escapes.
  std::string sheet;
  int x = 0, y = 0, w = 0, h = 0;
};

// The group numbered first holds the hours, and minutes, seconds and milliseconds follow it.
// 00:01:05.433 gives ((0 * 60 + 1) * 60 + 5) * 1000 + 433 = 65433.
int64_t CueMilliseconds(const std::smatch& m, int first) {
  return ((std::stoll(m[first]) * 60 + std::stoll(m[first + 1])) * 60 + std::stoll(m[first + 2])) * 1000 +
         std::stoll(m[first + 3]);
}

std::vector<ParsedCue> ParseVtt(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "WEBVTT");
  const std::regex timing(R"(^(\d{2,}):(\d{2}):(\d{2})\.(\d{3}) --> (\d{2,}):(\d{2}):(\d{2})\.(\d{3})$)");
  const std::regex payload(R"(^([^#\s]+)#xywh=(\d+),(\d+),(\d+),(\d+)$)");
  std::vector<ParsedCue> cues;
  // After the header each cue takes three lines: a blank one, the timing and the payload.
  for (size_t i = 1; i < lines.size(); i += 3) {
    EXPECT_EQ(lines[i], "") << "a blank line before each cue";
    std::smatch t, p;
    // The bound is tested first, so a text that breaks off inside a cue is reported and not read
    // past its end.
    if (i + 2 >= lines.size() || !std::regex_match(lines[i + 1], t, timing) ||
        !std::regex_match(lines[i + 2], p, payload)) {
      ADD_FAILURE() << "not a cue at line " << i + 1;
      // After a line that does not fit, the groups of three would no longer line up, so parsing
      // stops and returns the cues read so far.
      break;
    }
    cues.push_back({CueMilliseconds(t, 1), CueMilliseconds(t, 5), p[1], std::stoi(p[2]), std::stoi(p[3]),
                    std::stoi(p[4]), std::stoi(p[5])});
  }
  return cues;
}

TEST(PreviewsVtt, OneCuePerTileRowByRowOverTheSheets) {
  const PreviewsShape shape = Shape(10'000, 3, 2, 320, 180);
  // 65.4 seconds at one tile each 10 seconds make seven tiles. A sheet of 3 x 2 holds six, so the
  // seventh opens the second sheet.
  const std::vector<PreviewCue> cues = PreviewCues(65'432'100, shape.intervalMs);
  const std::vector<ParsedCue> parsed = ParseVtt(PreviewsVtt(shape, cues));
  ASSERT_EQ(parsed.size(), 7u);
  // Sheet, x and y of each tile: x moves by the tile width of 320, y by the tile height of 180,
  // and both return to 0 on a new sheet.
  const std::vector<std::vector<int>> places = {{0, 0, 0},   {0, 320, 0}, {0, 640, 0}, {0, 0, 180},
                                                {0, 320, 180}, {0, 640, 180}, {1, 0, 0}};
  for (size_t i = 0; i < parsed.size(); ++i) {
    EXPECT_EQ(parsed[i].startMs, cues[i].startMs);
    EXPECT_EQ(parsed[i].endMs, cues[i].endMs);
    // The folder is named after the tile width and the grid, with its spaces escaped as a URL
    // needs.
    EXPECT_EQ(parsed[i].sheet, "320%20-%203x2/" + std::to_string(places[i][0]) + ".jpg");
    EXPECT_EQ(parsed[i].x, places[i][1]);
    EXPECT_EQ(parsed[i].y, places[i][2]);
    EXPECT_EQ(parsed[i].w, 320);
    EXPECT_EQ(parsed[i].h, 180);
  }
  EXPECT_EQ(parsed.back().endMs, 65'433);  // the video's end, rounded up
}

// The image media playlist by its line grammar: the header tags once, in
// order, then per sheet an EXTINF, its EXT-X-TILES and the sheet's URI, and
// the end tag.
TEST(PreviewsPlaylist, FollowsTheImageMediaPlaylistGrammar) {
  const PreviewsShape shape = Shape(10'000, 10, 10, 320, 136);
  const std::vector<PreviewCue> cues = PreviewCues(2'345'678'000, shape.intervalMs);  // 235 tiles, 3 sheets
  const std::vector<std::string> lines = Lines(PreviewsPlaylist(shape, cues));
  // Six header lines and the end tag, so the fixed indexes below stay inside the list.
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "#EXTM3U");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[1], m, std::regex(R"(^#EXT-X-TARGETDURATION:(\d+)$)"))) << lines[1];
  const int64_t target = std::stoll(m[1]);
  EXPECT_EQ(lines[2], "#EXT-X-VERSION:7");
  EXPECT_EQ(lines[3], "#EXT-X-MEDIA-SEQUENCE:0");
  EXPECT_EQ(lines[4], "#EXT-X-PLAYLIST-TYPE:VOD");
  EXPECT_EQ(lines[5], "#EXT-X-IMAGES-ONLY");
  EXPECT_EQ(lines.back(), "#EXT-X-ENDLIST");
  const std::regex extinf(R"(^#EXTINF:(\d+)\.(\d{3}),$)");
  const std::regex tiles(R"(^#EXT-X-TILES:RESOLUTION=(\d+)x(\d+),LAYOUT=(\d+)x(\d+),DURATION=(\d+)\.(\d{3})$)");
  // Admits no space and no #, so an unescaped sheet path would fail here.
  const std::regex uri(R"(^[A-Za-z0-9._~/%-]+\.jpg$)");
  int64_t totalMs = 0;
  int sheets = 0;
  // Each sheet takes three lines, and the bound leaves out the last line, which is the end tag.
  for (size_t i = 6; i + 1 < lines.size(); i += 3, ++sheets) {
    std::smatch d, t;
    ASSERT_TRUE(std::regex_match(lines[i], d, extinf)) << lines[i];
    ASSERT_TRUE(std::regex_match(lines[i + 1], t, tiles)) << lines[i + 1];
    ASSERT_TRUE(std::regex_match(lines[i + 2], uri)) << lines[i + 2];
    const int64_t segmentMs = std::stoll(d[1]) * 1000 + std::stoll(d[2]);
    // The target is in whole seconds and must be no shorter than any segment.
    EXPECT_LE(segmentMs, target * 1000);
    totalMs += segmentMs;
    EXPECT_EQ(t.str(1) + "x" + t.str(2), "320x136");
    EXPECT_EQ(t.str(3) + "x" + t.str(4), "10x10");
    // This DURATION is that of a single tile, while EXTINF gives the time of the whole sheet.
    EXPECT_EQ(std::stoll(t[5]) * 1000 + std::stoll(t[6]), 10'000);
    EXPECT_EQ(lines[i + 2], "320%20-%2010x10/" + std::to_string(sheets) + ".jpg");
  }
  EXPECT_EQ(sheets, 3);
  // Two full sheets of 1000 seconds and a last one of 345.678, whose EXTINF is cut to the video's
  // end and not filled up to 100 tiles.
  EXPECT_EQ(totalMs, 2'345'678);  // the sheets last the whole video
  EXPECT_EQ(target, 1000);
}

// A BIF reader from the format's description: a 64-byte header (magic
// 89 42 49 46 0D 0A 1A 0A, version, image count, timestamp multiplier with
// 0 meaning 1000 ms, 44 reserved zero bytes), then (timestamp, offset)
// pairs ending in (0xffffffff, end of the last image), little-endian.
struct BifImage {
  int64_t timeMs = 0;
  std::string bytes;
};

// Goes from the highest byte down, shifting as it goes, so the bytes 03 00 00 00 give 3. The cast
// keeps a byte above 127 from being sign-extended, and at() throws when the file is too short.
uint32_t LittleEndianAt(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
  return value;
}

std::vector<BifImage> ReadBif(const std::string& bytes) {
  const unsigned char magic[] = {0x89, 0x42, 0x49, 0x46, 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_GE(bytes.size(), 64u);
  EXPECT_EQ(std::memcmp(bytes.data(), magic, sizeof magic), 0);
  EXPECT_EQ(LittleEndianAt(bytes, 8), 0u) << "version";
  const uint32_t count = LittleEndianAt(bytes, 12);
  const uint32_t multiplier = LittleEndianAt(bytes, 16) == 0 ? 1000 : LittleEndianAt(bytes, 16);
  EXPECT_EQ(bytes.substr(20, 44), std::string(44, '\0'));
  std::vector<BifImage> images;
  for (uint32_t i = 0; i < count; ++i) {
    // A pair takes 8 bytes, the timestamp and then the offset. An image's end is the offset of the
    // next pair, at entry + 12, and for the last image that is the closing pair.
    const size_t entry = 64 + 8 * static_cast<size_t>(i);
    const uint32_t start = LittleEndianAt(bytes, entry + 4), end = LittleEndianAt(bytes, entry + 12);
    EXPECT_LE(start, end);
    EXPECT_LE(end, bytes.size());
    // Widened to 64 bits before multiplying, as timestamp times multiplier may not fit in 32.
    images.push_back({int64_t{LittleEndianAt(bytes, entry)} * multiplier, bytes.substr(start, end - start)});
  }
  const size_t last = 64 + 8 * static_cast<size_t>(count);
  EXPECT_EQ(LittleEndianAt(bytes, last), 0xffffffffu);
  EXPECT_EQ(LittleEndianAt(bytes, last + 4), bytes.size()) << "the last pair names the end of the last image";
  return images;
}

TEST(PreviewsBif, ReadsBackAsEveryImageAtItsTime) {
  // The third image has a zero byte inside, so it is built with an explicit length; a writer that
  // treated images as C strings would cut it short.
  const std::vector<std::string> jpegs = {"\xFF\xD8 first \xFF\xD9", "\xFF\xD8 second, longer \xFF\xD9",
                                          std::string("\xFF\xD8 \0 third \xFF\xD9", 14)};
  // One interval equal to the default unit of 1000 ms, one that is a fraction of it and one that
  // is a multiple.
  for (const int64_t interval : {int64_t{1000}, int64_t{250}, int64_t{10'000}}) {
    const std::optional<std::string> bif = PreviewsBif(interval, jpegs);
    ASSERT_TRUE(bif);
    const std::vector<BifImage> images = ReadBif(*bif);
    ASSERT_EQ(images.size(), jpegs.size());
    for (size_t i = 0; i < images.size(); ++i) {
      EXPECT_EQ(images[i].timeMs, static_cast<int64_t>(i) * interval);
      EXPECT_EQ(images[i].bytes, jpegs[i]);
    }
  }
  // An interval of zero would put all images at the same time, and 2^33 ms is more than a 32-bit
  // field holds; both give no BIF.
  EXPECT_FALSE(PreviewsBif(0, jpegs));
  EXPECT_FALSE(PreviewsBif(int64_t{1} << 33, jpegs));
}

// The slash stays as the path separator, the percent sign is itself escaped, and a character
// outside ASCII is escaped byte by byte in UTF-8, so é becomes %C3%A9.
TEST(UrlPath, EscapesWhatAUriCannotHold) {
  EXPECT_EQ(UrlPathOf("320 - 10x10/0.jpg"), "320%20-%2010x10/0.jpg");
  EXPECT_EQ(UrlPathOf("a#b?c%d\xC3\xA9"), "a%23b%3Fc%25d%C3%A9");
}

}  // namespace
}  // namespace stillreel

// The record's text, byte for byte: the records of sheet_records.golden were
// written before the record was built on a JSON library, and its layout, key
// order, escapes and number forms stay as they were.
#include "record/sheet_record.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "version.h"

namespace stillreel {
namespace {

std::vector<SheetRecord> GoldenRecords() {
  std::vector<SheetRecord> records;
  SheetRecord grid;
  grid.videoPath = "/home/user/Videos/Holiday at the lake \xe2\x80\x93 clip.mp4";
  grid.videoAbsolutePath = grid.videoPath;
  grid.videoBytes = 1234567890123;
  grid.videoModified = "2026-07-04T09:30:00.000000001Z";
  grid.container = "mov,mp4,m4a,3gp,3g2,mj2";
  grid.codec = "h264";
  grid.width = 1920;
  grid.height = 1080;
  grid.rateNumerator = 25;
  grid.rateDenominator = 1;
  grid.rateStated = true;
  grid.frameCount = 200;
  grid.durationMicroseconds = 8000000;
  grid.columns = 2;
  grid.rows = 2;
  grid.cellWidth = 213;
  grid.cellHeight = 120;
  grid.cells = {{40, 1600000, 1600000}, {80, 3200000, 3200000}, {120, 4800000, 4800000}, {160, 6400000, 6400000}};
  // A record beside its picture names it; the others (inside a picture) do not.
  grid.pictureBytes = 48213;
  grid.pictureSha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  records.push_back(grid);

  // A path that is no UTF-8, a stand-in rate, an unknown index, huge and negative numbers.
  SheetRecord odd;
  // Named relative to a folder whose name is UTF-8, so only the path is percent-encoded.
  odd.videoPath = std::string("\xff\xfe old/clip \x01%.ts");
  odd.videoAbsolutePath = std::string("/media/caf\xc3\xa9/\xff\xfe old/clip \x01%.ts");
  odd.videoModified = "1969-12-31T23:59:59.999999999Z";
  odd.container = "mpegts";
  odd.codec = "mpeg2video";
  odd.width = 720;
  odd.height = 480;
  odd.rateNumerator = 30000;
  odd.rateDenominator = 1001;
  odd.rateStated = false;
  odd.frameCount = 9007199254740993;
  odd.durationMicroseconds = 123456789012345;
  odd.columns = 3;
  odd.rows = 1;
  odd.cellWidth = 1;
  odd.cellHeight = 1;
  odd.cells = {{std::nullopt, 0, -1}, {0, 1, 999}, {9007199254740993, 1234567891, 1234567000}};
  records.push_back(odd);

  // Quotes, backslashes, every kind of control character, DEL and wide characters; no cells.
  SheetRecord escapes;
  escapes.videoPath = "/v/\"quoted\" back\\slash\nnew\tline\x7f \xe4\xb8\xad\xf0\x9f\x8e\xac.mkv";
  escapes.codec = std::string("a\x01\x1f\b\f\r", 6);
  records.push_back(escapes);
  return records;
}

// The golden texts, each ending in a line "=====", with the version put in.
std::vector<std::string> GoldenTexts() {
  std::ifstream in(STILLREEL_GOLDEN_RECORDS, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string line = ProductLine();
  const std::string version = line.substr(line.rfind(" v") + 2);
  std::vector<std::string> texts;
  size_t from = 0;
  for (size_t end; (end = all.find("=====\n", from)) != std::string::npos; from = end + 6) {
    std::string text = all.substr(from, end - from);
    const size_t at = text.find("@VERSION@");
    if (at != std::string::npos) text.replace(at, 9, version);
    texts.push_back(text);
  }
  return texts;
}

TEST(SheetRecordText, IsByteForByteTheTextWrittenBefore) {
  const std::vector<SheetRecord> records = GoldenRecords();
  const std::vector<std::string> texts = GoldenTexts();
  ASSERT_EQ(texts.size(), records.size()) << STILLREEL_GOLDEN_RECORDS;
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(SheetRecordJson(records[i]), texts[i]) << "record " << i;
}

// The window's Qt takes the user's locale, whose decimal mark may be a comma.
TEST(SheetRecordText, IsTheSameTextInALocaleWithADecimalComma) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  setenv("LOCPATH", STILLREEL_TEST_LOCALES, 0);  // the build's own, where the system has none
  bool found = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
    if (std::setlocale(LC_ALL, name)) {
      found = true;
      break;
    }
  if (!found) GTEST_SKIP() << "no locale with a decimal comma here";
  const std::vector<SheetRecord> records = GoldenRecords();
  const std::vector<std::string> texts = GoldenTexts();
  ASSERT_EQ(texts.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(SheetRecordJson(records[i]), texts[i]) << "record " << i;
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace stillreel

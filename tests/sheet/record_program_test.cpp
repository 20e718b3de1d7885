// The record beside a picture (<picture>.json), end to end: the built program,
// run headless in a private copy, on the generated clips, whose frames carry
// their own index as a block code (tools/make_fixtures.sh). Every record is
// checked against data/stillreel-record.schema.json with python3-jsonschema.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "record/sheet_record.h"
#include "support/frame_code.h"
#include "support/program_copy.h"
#include "support/sheet_outputs.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::LoadSavedPicture;
using test_support::SheetCellCodes;
using test_support::ReadJsonObject;
using test_support::ProgramCopy;
using test_support::ProgramRun;

constexpr int kCellWidth = 160, kCellHeight = 120;

std::string Clip(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

// "" when the record is valid, else the validator's reasons.
std::string SchemaProblems(const fs::path& record) {
  test_support::ScratchFolder scratch;
  const fs::path reasons = scratch.path() / "reasons";
  const std::string command = std::string("python3 '") + STILLREEL_RECORD_VALIDATOR + "' '" + STILLREEL_RECORD_SCHEMA +
                              "' '" + record.string() + "' 2>'" + reasons.string() + "'";
  if (std::system(command.c_str()) == 0) return "";
  return "invalid record: " + test_support::ReadWholeFile(reasons);
}

int64_t Microseconds(const QJsonValue& milliseconds) { return std::llround(milliseconds.toDouble() * 1000.0); }

// The frame time of index k at num/den frames a second, cut to the microsecond.
int64_t FrameMicroseconds(int64_t k, int64_t num, int64_t den) { return k * den * 1000000 / num; }

class RecordProgramTest : public ::testing::Test {
 protected:
  RecordProgramTest() { program_.InstallRealModule(); }

  fs::path Copy(const std::string& clip, const std::string& name = "") {
    const fs::path path = work_.path() / (name.empty() ? clip : name);
    fs::copy_file(Clip(clip), path);
    return path;
  }
  ProgramRun Batch(std::vector<std::string> options) {
    options.insert(options.begin(), "--batch");
    return program_.Run(options);
  }

  ProgramCopy program_;
  test_support::ScratchFolder work_;
};

TEST_F(RecordProgramTest, BatchRecordValidatesAndItsCellsAreTheDrawnFrames) {
  struct Case {
    const char* clip;
    int64_t rateNumerator, rateDenominator, frames;
    int width, height;
    const char* container;
    const char* codec;
    int64_t videoAfterFileStart = 0;  // microseconds: the times count from the file's start
    int firstCode = 0;                // the code drawn in frame 0
  };
  const Case cases[] = {
      {"h264_bframes.mp4", 25, 1, 200, 320, 240, "mov,mp4,m4a,3gp,3g2,mj2", "h264"},
      {"ntsc.mp4", 30000, 1001, 90, 320, 240, "mov,mp4,m4a,3gp,3g2,mj2", "h264"},
      {"reencoded.mkv", 25, 1, 150, 240, 180, "matroska,webm", "mpeg4"},
      {"delayed_video.mkv", 25, 1, 200, 320, 240, "matroska,webm", "h264", 523000},
      // states 200 frames: the cells planned by that count at once, five of
      // them kept once 199 are measured
      {"one_cut.mp4", 25, 1, 199, 320, 240, "mov,mp4,m4a,3gp,3g2,mj2", "h264", 0, 1},
  };
  for (const Case& c : cases) {
    const fs::path video = Copy(c.clip);
    const ProgramRun run = Batch({"--json", "--grid", "3x3", "--size", "160x120", video.string()});
    ASSERT_EQ(run.status, 0) << c.clip << run.err;
    const fs::path picture = fs::path(video).replace_extension(".jpg");
    const fs::path recordPath = picture.string() + ".json";
    ASSERT_EQ(SchemaProblems(recordPath), "") << c.clip;
    const QJsonObject record = ReadJsonObject(recordPath);
    const QJsonObject shown = record["video"].toObject();
    EXPECT_EQ(shown["path"].toString().toStdString(), video.string());
    EXPECT_EQ(shown["path_encoding"].toString(), "utf-8");
    EXPECT_EQ(shown["size_bytes"].toInteger(), static_cast<qint64>(fs::file_size(video)));
    EXPECT_EQ(shown["container"].toString().toStdString(), c.container);
    EXPECT_EQ(shown["codec"].toString().toStdString(), c.codec);
    EXPECT_EQ(shown["width"].toInt(), c.width);
    EXPECT_EQ(shown["height"].toInt(), c.height);
    EXPECT_EQ(shown["frame_rate"].toObject()["numerator"].toInteger(), c.rateNumerator);
    EXPECT_EQ(shown["frame_rate"].toObject()["denominator"].toInteger(), c.rateDenominator);
    EXPECT_EQ(shown["frame_count"].toInteger(), c.frames);
    EXPECT_EQ(Microseconds(shown["duration_ms"]), FrameMicroseconds(c.frames, c.rateNumerator, c.rateDenominator));
    EXPECT_EQ(record["grid"].toObject()["columns"].toInt(), 3);
    EXPECT_EQ(record["cell"].toObject()["width"].toInt(), kCellWidth);

    const std::vector<int> codes = SheetCellCodes(picture, 3, 3);
    const QJsonArray cells = record["cells"].toArray();
    ASSERT_EQ(cells.size(), 9) << c.clip;
    for (qsizetype i = 0; i < cells.size(); ++i) {
      const QJsonObject cell = cells[i].toObject();
      const int code = codes[static_cast<size_t>(i)] - c.firstCode;
      EXPECT_EQ(cell["frame_index"].toInteger(), code) << c.clip << " cell " << i;
      EXPECT_EQ(Microseconds(cell["time_ms"]),
                c.videoAfterFileStart + FrameMicroseconds(code, c.rateNumerator, c.rateDenominator))
          << c.clip << " cell " << i;
      // Slot i + 1 of 9 asks for frame L / 10 * (i + 1), not rounded.
      const double slotSeconds = static_cast<double>(c.frames) / 10.0 * static_cast<double>(i + 1) *
                                 static_cast<double>(c.rateDenominator) / static_cast<double>(c.rateNumerator);
      EXPECT_EQ(Microseconds(cell["slot_time_ms"]), c.videoAfterFileStart + std::llround(slotSeconds * 1e6))
          << c.clip << " cell " << i;
    }
  }
}

// A video named relative to the run's folder keeps that path, and the record
// also names it absolutely, with its modification time, so that a record moved
// away still finds its video and a changed video can be told.
TEST_F(RecordProgramTest, ARelativeVideoPathIsAlsoRecordedAbsolutelyWithItsTime) {
  const fs::path video = Copy("ntsc.mp4", "clip \xc3\xa9.mp4");
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1798220401, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, video.c_str(), times, 0), 0);
  const std::string relative = fs::relative(video, fs::current_path()).native();
  ASSERT_FALSE(relative.starts_with('/'));
  const ProgramRun run = Batch({"--json", "--", relative});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path recordPath = fs::path(video).replace_extension(".jpg").string() + ".json";
  ASSERT_EQ(SchemaProblems(recordPath), "");
  const QJsonObject shown = ReadJsonObject(recordPath)["video"].toObject();
  EXPECT_EQ(shown["path"].toString().toStdString(), relative);
  const std::string absolute = shown["absolute_path"].toString().toStdString();
  EXPECT_TRUE(absolute.starts_with('/')) << absolute;
  EXPECT_TRUE(fs::equivalent(absolute, video)) << absolute;
  EXPECT_EQ(shown["absolute_path_encoding"].toString(), "utf-8");
  EXPECT_EQ(shown["modified"].toString(), "2026-12-25T17:40:01.123456789Z");
}

// What no clip here gives: a frame on screen at no index, a rate the stream
// does not state, a path that is not UTF-8.
TEST(RecordSchema, TheRareFieldsOfAWrittenRecordValidate) {
  SheetRecord record;
  record.videoPath = "/v/\xff.mkv";
  record.container = "avi";
  record.codec = "mjpeg";
  record.rateNumerator = 25;
  record.rateDenominator = 1;
  record.cellWidth = record.cellHeight = 8;
  record.cells = {RecordedCell{std::nullopt, 41000, 40000}};
  test_support::ScratchFolder scratch;
  const fs::path path = scratch.path() / "r.json";
  test_support::WriteWholeFile(path, SheetRecordJson(record));
  EXPECT_EQ(SchemaProblems(path), "");
  // The validator does refuse what breaks the schema.
  test_support::WriteWholeFile(path, "{\"format\": \"stillreel-sheet-record\"}");
  EXPECT_NE(SchemaProblems(path), "");
}

// A single still's one cell is the still; Record=1 in the settings file turns
// the record on for a single run, and without it none is written.
TEST_F(RecordProgramTest, RecordInTheSettingsFileRecordsASingleRunsStill) {
  const fs::path video = Copy("ntsc.mp4");
  const fs::path picture = work_.path() / "still.jpg";
  ProgramRun run = program_.Run({"/i", video.string(), "/p", "2", "/o", picture.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(picture.string() + ".json"));

  program_.WriteSettings("[Setting]\nRecord=1\n");
  run = program_.Run({"/i", video.string(), "/p", "2", "/o", picture.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path recordPath = picture.string() + ".json";
  ASSERT_EQ(SchemaProblems(recordPath), "");
  const QJsonObject record = ReadJsonObject(recordPath);
  EXPECT_EQ(record["grid"].toObject()["columns"].toInt(), 1);
  EXPECT_EQ(record["cell"].toObject()["width"].toInt(), 320);
  EXPECT_EQ(record["video"].toObject()["frame_count"].toInt(), 90) << "measured for the record";
  const QJsonArray cells = record["cells"].toArray();
  ASSERT_EQ(cells.size(), 1);
  const QJsonObject cell = cells[0].toObject();
  // At 29.97 fps the frame on screen 2 s in is frame 59, which starts at 1968.633 ms.
  const int code = test_support::ReadFrameCode(LoadSavedPicture(picture), 0, 0, 320, 240);
  EXPECT_EQ(code, 59);
  EXPECT_EQ(cell["frame_index"].toInteger(), code);
  EXPECT_EQ(Microseconds(cell["time_ms"]), 1968633);
  EXPECT_EQ(Microseconds(cell["slot_time_ms"]), 2000000);
}

// A Dolby Vision profile 5 video still gives its sheet, with a line on
// standard error and the warning in the record; profile 8.4 (an HLG base
// layer) says nothing.
TEST_F(RecordProgramTest, DolbyVisionProfileFiveIsToldOfOnStandardErrorAndInTheRecord) {
  const std::string warning = "colours are approximate: Dolby Vision profile 5";
  const struct {
    const char* clip;
    bool warns;
  } cases[] = {{"dv_profile5.mp4", true}, {"dv_profile5.mkv", true}, {"dv_profile84.mp4", false}};
  program_.WriteSettings("[Setting]\nRecord=1\n");
  for (const auto& c : cases) {
    const fs::path video = Copy(c.clip);
    const fs::path picture = work_.path() / (std::string(c.clip) + ".jpg");
    const ProgramRun run = program_.Run({"/i", video.string(), "/m", "2x1", "/s", "160x60", "/o", picture.string()});
    ASSERT_EQ(run.status, 0) << c.clip << ": " << run.err;
    const std::string line = "stillreel: " + video.string() + ": " + warning + "\n";
    EXPECT_EQ(run.err.find(line) != std::string::npos, c.warns) << c.clip << ": " << run.err;
    const fs::path recordPath = picture.string() + ".json";
    ASSERT_EQ(SchemaProblems(recordPath), "") << c.clip;
    const QJsonObject shown = ReadJsonObject(recordPath)["video"].toObject();
    EXPECT_EQ(shown["colour_warning"].toString().toStdString(), c.warns ? warning : "") << c.clip;
    EXPECT_EQ(shown.contains("colour_warning"), c.warns) << c.clip;
  }
  // A batch run passes its copies' notes on.
  const fs::path video = work_.path() / "dv_profile5.mkv";
  const ProgramRun batch = Batch({"--grid", "2x1", "--size", "160x60", video.string()});
  ASSERT_EQ(batch.status, 0) << batch.err;
  EXPECT_NE(batch.err.find("stillreel: " + video.string() + ": " + warning + "\n"), std::string::npos) << batch.err;
}

// Header characters no font has are named on standard error and counted in
// the record; a sheet's record counts them when there are none too, and a
// single still, which has no header, does not.
TEST_F(RecordProgramTest, HeaderCharactersWithoutAGlyphAreToldOfAndCounted) {
  const std::string noGlyph = "\xF4\x8F\xBF\xBD";  // U+10FFFD, which no font has
  const fs::path odd = Copy("h264_25frames.mp4", "clip " + noGlyph + ".mp4");
  program_.WriteSettings("[Setting]\nRecord=1\n");
  ProgramRun run = program_.Run({"/i", odd.string(), "/m", "2x1", "/s", "160x120"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("stillreel: " + odd.string() + ": the header could not draw 1 character: U+10FFFD (" +
                         noGlyph + ")\n"),
            std::string::npos)
      << run.err;
  fs::path recordPath = work_.path() / ("clip " + noGlyph + ".jpg.json");
  ASSERT_EQ(SchemaProblems(recordPath), "");
  EXPECT_EQ(ReadJsonObject(recordPath)["header_missing_glyphs"].toInt(-1), 1);

  const fs::path plain = Copy("h264_25frames.mp4", "plain.mp4");
  run = program_.Run({"/i", plain.string(), "/m", "2x1", "/s", "160x120"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("could not draw"), std::string::npos) << run.err;
  EXPECT_EQ(ReadJsonObject(work_.path() / "plain.jpg.json")["header_missing_glyphs"].toInt(-1), 0);

  run = program_.Run({"/i", odd.string(), "/p", "0", "/o", (work_.path() / "still.jpg").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(ReadJsonObject(work_.path() / "still.jpg.json").contains("header_missing_glyphs"));
}

TEST_F(RecordProgramTest, AVideoNameThatIsNotUtf8IsWrittenPercentEncoded) {
  const std::string name = "clip \xff\xfe%\xc3\xa9.mp4";
  const fs::path video = Copy("h264_25frames.mp4", name);
  const ProgramRun run = Batch({"--json", "--grid", "2x1", video.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path recordPath = work_.path() / "clip \xff\xfe%\xc3\xa9.jpg.json";
  ASSERT_EQ(SchemaProblems(recordPath), "");
  const QJsonObject shown = ReadJsonObject(recordPath)["video"].toObject();
  EXPECT_EQ(shown["path_encoding"].toString(), "percent");
  EXPECT_EQ(shown["path"].toString().toStdString(),
            work_.path().string() + "/clip%20%FF%FE%25%C3%A9.mp4");
}

// The picture is saved first; a record that cannot be written fails the job.
TEST_F(RecordProgramTest, ARecordThatCannotBeWrittenIsRefusedBeforeThePicture) {
  const fs::path video = Copy("h264_25frames.mp4");
  const fs::path picture = work_.path() / "h264_25frames.jpg";
  fs::create_directory(picture.string() + ".json");  // a folder where the record would go

  program_.WriteSettings("[Setting]\nRecord=1\n");
  ProgramRun run = program_.Run({"/i", video.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Error: The output path names something that is not a plain file:\nError: " +
                         picture.string() + ".json"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::is_directory(picture.string() + ".json"));
  EXPECT_FALSE(fs::exists(picture)) << "nothing is written when the record cannot be";

  run = Batch({"--json", video.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(video.string() + ": The output path names something that is not a plain file: " +
                         picture.string() + ".json\n"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(picture));
}

// Frames taken from the record of one encode (MPEG-4 Part 2 at 240x180 in
// Matroska, the first 6 s of the clip) are the same frames of another (H.264
// in MP4, all 8 s, where evenly spaced frames would differ), at the recorded
// grid and cell size whatever the options say.
TEST_F(RecordProgramTest, FramesFromARecordGiveTheSameFramesOfAnotherEncode) {
  const fs::path first = Copy("reencoded.mkv");
  ProgramRun run = Batch({"--json", "--grid", "4x2", "--size", "160x120", first.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path record = work_.path() / "reencoded.jpg.json";
  const std::vector<int> firstCodes = SheetCellCodes(work_.path() / "reencoded.jpg", 4, 2);
  EXPECT_EQ(firstCodes, (std::vector<int>{17, 33, 50, 67, 83, 100, 117, 133}));

  const fs::path other = Copy("h264_bframes.mp4");
  run = Batch({"--frames-from", record.string(), "--json", "--grid", "2x2", "--size", "100x100", other.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path picture = work_.path() / "h264_bframes.jpg";
  EXPECT_EQ(LoadSavedPicture(picture).size(), QSize(665, 345)) << "the recorded 4x2 grid of 160x120 cells";
  EXPECT_EQ(SheetCellCodes(picture, 4, 2), firstCodes);
  ASSERT_EQ(SchemaProblems(picture.string() + ".json"), "");
  const QJsonArray before = ReadJsonObject(record)["cells"].toArray();
  const QJsonArray after = ReadJsonObject(picture.string() + ".json")["cells"].toArray();
  ASSERT_EQ(after.size(), before.size());
  for (qsizetype i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].toObject()["time_ms"], before[i].toObject()["time_ms"]) << i;
    EXPECT_EQ(after[i].toObject()["slot_time_ms"], before[i].toObject()["time_ms"]) << i;
    EXPECT_EQ(after[i].toObject()["frame_index"], before[i].toObject()["frame_index"]) << i;
  }
}

// At 29.97 fps Matroska's whole-millisecond stamps round the frames' times
// both ways (834 for MP4's 834.166, 167 for 166.833): a record made of either
// file finds the same frames in the other, single stills too.
TEST_F(RecordProgramTest, FramesFromARecordSurviveMillisecondStamps) {
  const fs::path mp4 = Copy("ntsc.mp4");
  const fs::path mkv = work_.path() / "ntsc_mkv.mkv";
  const std::string remux = "ffmpeg -v error -y -i '" + mp4.string() + "' -c copy '" + mkv.string() + "'";
  ASSERT_EQ(std::system(remux.c_str()), 0);
  const struct {
    std::string grid;
    int columns, rows;
  } grids[] = {{"5x2", 5, 2}, {"1x1", 1, 1}};
  for (const auto& g : grids) {
    for (const auto& [from, to] : {std::pair{mp4, mkv}, std::pair{mkv, mp4}}) {
      const fs::path fromPicture = fs::path(from).replace_extension(".jpg");
      const fs::path toPicture = fs::path(to).replace_extension(".jpg");
      fs::remove(fromPicture);
      fs::remove(toPicture);
      ProgramRun run =
          Batch({"--json", "--grid", g.grid, "--size", "160x120", "--position", "2", from.string()});
      ASSERT_EQ(run.status, 0) << run.err;
      run = Batch({"--frames-from", fromPicture.string() + ".json", to.string()});
      ASSERT_EQ(run.status, 0) << run.err;
      if (g.columns == 1) {
        EXPECT_EQ(test_support::StillCode(toPicture), 59) << from << " to " << to;
        EXPECT_EQ(test_support::StillCode(fromPicture), 59) << from;
      } else {
        EXPECT_EQ(SheetCellCodes(toPicture, g.columns, g.rows), SheetCellCodes(fromPicture, g.columns, g.rows))
            << from << " to " << to;
      }
    }
  }
}

// A record that cannot be used ends the run as a bad command line, before
// anything is written.
TEST_F(RecordProgramTest, AnUnusableRecordIsRefusedBeforeAnythingIsWritten) {
  const fs::path video = Copy("h264_25frames.mp4");
  const fs::path record = work_.path() / "sheet.json";
  struct Case {
    const char* text;  // nullptr: no file
    const char* reason;
  };
  const Case cases[] = {
      {nullptr, "cannot be read"},
      {"{\"format\": ", "not JSON"},
      {"[1, 2]", "not a record"},
      {R"({"format": "stillreel-sheet-record", "format_version": 1, "grid": {"columns": 2, "rows": 1},
           "cell": {"width": 10, "height": 10}, "cells": [{"time_ms": 0}]})",
       "the cells do not fill the grid"},
      {R"({"format": "stillreel-sheet-record", "format_version": 1, "grid": {"columns": 1, "rows": 1},
           "cell": {"width": 10, "height": 10}, "cells": [{"time_ms": -4}]})",
       "a cell without a usable time_ms"},
  };
  for (const Case& c : cases) {
    fs::remove(record);
    if (c.text) test_support::WriteWholeFile(record, c.text);
    const ProgramRun run = Batch({"--frames-from", record.string(), video.string()});
    EXPECT_EQ(run.status, 2) << c.reason;
    EXPECT_NE(run.err.find("--frames-from " + record.string() + ": " + c.reason), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(work_.path() / "h264_25frames.jpg")) << c.reason;
  }
}

}  // namespace
}  // namespace stillreel

// What a batch run reports: the lines on standard error, the listing on
// standard output, the summary and the estimate of the time left.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "startup/batch/batch_progress.h"
#include "startup/batch/output_folder.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

using namespace std::chrono_literals;

// A stream in memory whose text can be read back.
class Capture {
 public:
  // std::tmpfile gives a nameless file that goes away when it is closed, so no test has to clean
  // up.
  Capture() : file_(std::tmpfile(), &std::fclose) {}
  std::FILE* get() const { return file_.get(); }
  // Flushes and rewinds before reading from the first byte to the last. The position is left at
  // the end, so later writes append and the next call returns the old text with the new after it;
  // the summary test counts on that.
  std::string Text() const {
    std::fflush(file_.get());
    std::rewind(file_.get());
    std::string text;
    // An int, not a char, so that a byte 0xFF in the text is not mistaken for EOF.
    for (int c; (c = std::fgetc(file_.get())) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

// A report with an empty reason. The record path is empty unless a test gives one.
VideoReport Saved(const std::string& video, const std::string& picture, const std::string& record = "") {
  return {video, picture, record, VideoOutcome::Saved, ""};
}
// A report with neither picture nor record; the JSON listing must show both as null.
VideoReport Failed(const std::string& video, const std::string& reason) {
  return {video, "", "", VideoOutcome::Failed, reason};
}

// Parses one listing line. A line that does not parse fails the test without ending it: the caller
// gets what Qt could read, and its own checks go on.
QJsonObject Parsed(const std::string& line) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
  return document.object();
}

TEST(BatchReportTest, FailuresGoToStandardErrorAndSavedPicturesAreListedOneALine) {
  Capture errors, listing;
  BatchProgress progress(4, errors.get(), false, listing.get(), Listing::Pictures);
  progress.Report(Saved("a.mkv", "out/a.jpg"));
  progress.Report(Failed("b.mkv", "Unable to open file: Invalid data found when processing input"));
  progress.Report({"c.mkv", "out/c.jpg", "", VideoOutcome::Skipped, ""});
  progress.Report({"d.mkv", "", "", VideoOutcome::Stopped, ""});
  // Four reports leave one line in each stream: the skipped video is not listed although it has a
  // picture, and the stopped one is not written as a failure.
  EXPECT_EQ(listing.Text(), "out/a.jpg\n");
  EXPECT_EQ(errors.Text(), "b.mkv: Unable to open file: Invalid data found when processing input\n");
  EXPECT_TRUE(progress.AnyFailed());
}

TEST(BatchReportTest, JsonLinesGiveOneObjectPerVideoWhateverItsName) {
  Capture errors, listing;
  BatchProgress progress(3, errors.get(), false, listing.get(), Listing::JsonLines);
  // The line break and the quotes must come out escaped. A raw line break would split this object
  // over two lines and break the count below.
  progress.Report(Saved("two\nlines \"q\".mkv", "out/two\nlines \"q\".jpg", "out/two\nlines \"q\".jpg.json"));
  progress.Report(Failed("bad\xff.mkv", "Unable to open file: bad\xff.mkv"));
  progress.Report({"c.mkv", "out/c.jpg", "", VideoOutcome::Skipped, ""});
  const std::string text = listing.Text();
  std::vector<std::string> lines;
  // Takes only text that ends in a line break, so an object written without its closing break
  // would be missing from the count.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // Must end the test on failure, because lines[0] to lines[2] are read below.
  ASSERT_EQ(lines.size(), 3u) << text;

  const QJsonObject saved = Parsed(lines[0]);
  EXPECT_EQ(saved["path"].toString().toStdString(), "two\nlines \"q\".mkv");
  EXPECT_EQ(saved["picture"].toString().toStdString(), "out/two\nlines \"q\".jpg");
  EXPECT_EQ(saved["record"].toString().toStdString(), "out/two\nlines \"q\".jpg.json");
  EXPECT_EQ(saved["status"].toString(), "saved");
  // True only for a key that is there with the value null. For a missing key Qt gives an undefined
  // value, whose isNull() is false, so this also checks that the key is written.
  EXPECT_TRUE(saved["reason"].isNull());

  // A name that is not UTF-8 comes back exactly from its percent-encoding.
  const QJsonObject failed = Parsed(lines[1]);
  EXPECT_EQ(failed["path"].toString(), "bad%FF.mkv");
  EXPECT_EQ(failed["path_encoding"].toString(), "percent");
  EXPECT_TRUE(failed["picture"].isNull());
  EXPECT_TRUE(failed["record"].isNull());
  EXPECT_EQ(failed["status"].toString(), "failed");
  // Only the start is compared; how the byte 0xFF appears in the reason is left open.
  EXPECT_TRUE(failed["reason"].toString().startsWith("Unable to open file: bad"));

  const QJsonObject skipped = Parsed(lines[2]);
  EXPECT_EQ(skipped["status"].toString(), "skipped");
  EXPECT_EQ(skipped["picture"].toString(), "out/c.jpg");
  EXPECT_EQ(skipped["path_encoding"].toString(), "utf-8");
}

TEST(BatchReportTest, TheSummaryCountsStoppedVideosApartAndSaysFileForOne) {
  // Videos not run are those never reported plus those reported as NotRun. With 5 in all and 4
  // reported, 1 was not run; in the last case all 3 are reported and one of them is NotRun. The
  // stopped and not run counts appear only when they are not zero.
  const struct {
    const char* name;
    size_t total;
    std::vector<VideoOutcome> outcomes;
    std::string summary;
  } cases[] = {
      {"one file", 1, {VideoOutcome::Saved}, "1 file: 1 saved, 0 skipped, 0 failed\n"},
      {"none", 0, {}, "0 files: 0 saved, 0 skipped, 0 failed\n"},
      {"stopped, and the rest not run", 5,
       {VideoOutcome::Saved, VideoOutcome::Failed, VideoOutcome::Stopped, VideoOutcome::Stopped},
       "5 files: 1 saved, 0 skipped, 1 failed, 2 stopped, 1 not run\n"},
      {"not run, as reported", 3, {VideoOutcome::Saved, VideoOutcome::Stopped, VideoOutcome::NotRun},
       "3 files: 1 saved, 0 skipped, 0 failed, 1 stopped, 1 not run\n"},
  };
  for (const auto& c : cases) {
    Capture errors;
    BatchProgress progress(c.total, errors.get(), false, nullptr, Listing::Pictures);
    for (const VideoOutcome outcome : c.outcomes) progress.Report({"v.mkv", "", "", outcome, ""});
    // A failed video has already written its own line here, so the text so far is cut off to leave
    // the summary alone.
    const std::string before = errors.Text();
    progress.Summary();
    EXPECT_EQ(errors.Text().substr(before.size()), c.summary) << c.name;
    // No case has more than one failure, so looking for " 1 failed" is enough to tell. Stopped and
    // not run videos must not make AnyFailed() true.
    EXPECT_EQ(progress.AnyFailed(), c.summary.find(" 1 failed") != std::string::npos) << c.name;
  }
}

// The estimate is taken when a video ends and counts down from there, so
// the last video's wait never makes it grow.
TEST(BatchReportTest, TheEstimateCountsDownWhileTheLastVideoRuns) {
  // Every time below is passed in as an offset from this one, so the test never waits.
  const auto start = BatchProgress::Clock::now();
  Capture errors;
  BatchProgress progress(4, errors.get(), false, nullptr, Listing::Pictures, start);
  // No video has ended, so there is no pace to estimate from and no ETA.
  EXPECT_EQ(progress.ProgressLine(start + 5s), "0/4 files, 0 failed");
  progress.Report(Saved("a.mkv", "a.jpg"), start + 10s);
  progress.Report(Saved("b.mkv", "b.jpg"), start + 20s);
  progress.Report(Failed("c.mkv", "broken"), start + 30s);
  // Three videos in 30 s make 10 s each, the failed one included, and one is left: 0:10. Four
  // seconds later 0:06 remains, and at 90 s the estimate stops at zero instead of going negative.
  EXPECT_EQ(progress.ProgressLine(start + 30s), "3/4 files, 1 failed, ETA 0:10");
  EXPECT_EQ(progress.ProgressLine(start + 34s), "3/4 files, 1 failed, ETA 0:06");
  EXPECT_EQ(progress.ProgressLine(start + 90s), "3/4 files, 1 failed, ETA 0:00");
  progress.Report(Saved("d.mkv", "d.jpg"), start + 95s);
  EXPECT_EQ(progress.ProgressLine(start + 95s), "4/4 files, 1 failed");

  // Skipped videos cost nothing and are no end of a run video.
  BatchProgress skipping(3, stderr, false, nullptr, Listing::Pictures, start);
  skipping.Report(Saved("a.mkv", "a.jpg"), start + 10s);
  skipping.Report({"b.mkv", "b.jpg", "", VideoOutcome::Skipped, ""}, start + 12s);
  // One video took 10 s and one is left, so 10 s were estimated at the 10 s mark and 8 remain at
  // 12 s. Had the skip counted as a run video, the pace would be 6 s a file.
  EXPECT_EQ(skipping.ProgressLine(start + 12s), "2/3 files, 0 failed, ETA 0:08");
}

// An output folder is taken when it, or the nearest folder above it that is
// there, takes new files; the refusal names it and the reason.
TEST(OutputFolderCheckTest, TheFolderOrTheNearestOneThereMustTakeNewFiles) {
  test_support::ScratchFolder scratch;
  const std::filesystem::path here = scratch.path();
  test_support::WriteWholeFile(here / "notes.txt", "");
  const std::filesystem::path before = std::filesystem::current_path();
  // The relative cases are resolved against the working folder, so it is moved into the scratch
  // folder for the length of the loop.
  std::filesystem::current_path(here);
  const struct {
    std::string folder;
    // Empty when the folder is taken; otherwise the whole message, which begins with the folder as
    // it was given, relative or not.
    std::optional<std::string> refusal;
  } cases[] = {
      {here.string(), std::nullopt},
      {(here / "new" / "deeper").string(), std::nullopt},
      {"new/deeper", std::nullopt},  // relative, below the working folder
      {"new", std::nullopt},
      {"", std::nullopt},
      {(here / "notes.txt" / "out").string(),
       (here / "notes.txt" / "out").string() + ": the output folder cannot be written: Not a directory"},
      {"notes.txt", "notes.txt: the output folder cannot be written: Not a directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(RefuseOutputFolder(c.folder), c.refusal) << c.folder;
  EXPECT_FALSE(std::filesystem::exists(here / "new")) << "the check makes nothing";
  // The working folder belongs to the whole process, so it is put back for the tests that follow.
  // The checks above are EXPECTs, so a failed one does not skip this line.
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace stillreel

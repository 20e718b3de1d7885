// The error value's text as the user reads it: the catalogue's text with the
// file, the values and the reason filled in, and shown with its title and icon.
#include "common/job_error.h"

#include <gtest/gtest.h>

#include "support/message_recorder.h"

namespace stillreel {
namespace {

// Each case lists the message id, the file, the reason and the values, then the whole text
// expected, so a stray line break fails too. Filling is a single pass: what has been put in is not
// searched for fields again, so the values "{2}" and "{file}" come out as "{2} times for {file}
// cells".
TEST(JobErrorText, PlacesTheFileTheValuesAndTheReasonLine) {
  const struct {
    const char* name;
    JobError error;
    std::string text;
  } cases[] = {
      {"file and reason", {MessageId::UnableToOpenFile, "/v/a b.mkv", "No such file or directory", {}},
       "Unable to open file:\n/v/a b.mkv\nNo such file or directory"},
      {"no reason known", {MessageId::UnableToOpenFile, "/v/a b.mkv", "", {}}, "Unable to open file:\n/v/a b.mkv"},
      {"reason under a text without its marker",
       {MessageId::FrameFailure, "/v/a.avi", "Invalid data found when processing input", {}},
       "There was an error writing the AVI to the screen.\nInvalid data found when processing input"},
      {"no file in the text", {MessageId::FrameFailure, "/v/a.avi", "", {}},
       "There was an error writing the AVI to the screen."},
      {"a missing reason takes its line break along", {MessageId::RecordNotWritten, "/v/a.jpg.json", "", {}},
       "The record of the picture could not be written:\n/v/a.jpg.json"},
      {"a reason on the text's own line", {MessageId::NoPrivateFolder, "", "no folder of this user's own", {}},
       "No private folder for the frame-server script: no folder of this user's own"},
      {"no reason and no line break before the marker", {MessageId::NoPrivateFolder, "", "", {}},
       "No private folder for the frame-server script: "},
      {"values, and CR LF before a missing reason",
       {MessageId::SaveFailed, "/v/a.jpg", "", {"91", "There is no picture to save."}},
       "在保存图片的过程中发生错误:\r\n\r\n错误号:  91\r\n错误描述:  There is no picture to save."},
      {"values and a reason after CR LF", {MessageId::SaveFailed, "/v/a.jpg", "Try /o.", {"75", "no room"}},
       "在保存图片的过程中发生错误:\r\n\r\n错误号:  75\r\n错误描述:  no room\r\nTry /o."},
      {"the file between CR LF lines", {MessageId::OutputOverwritesVideo, "/v/a.jpg", "", {}},
       "The output picture would overwrite the video itself:\r\n/v/a.jpg\r\nChoose another output path."},
      {"braces in a file, a value or a reason stay as they are",
       {MessageId::RecordTimesMismatch, "", "", {"{2}", "{file}"}},
       "The recorded times do not match the grid: {2} times for {file} cells"},
      {"a file named like a field", {MessageId::NoVideoStream, "/v/{reason}{1}.m4a", "", {}},
       "The file has no video stream:\n/v/{reason}{1}.m4a"},
      {"a value left out shows its field", {MessageId::SheetTooManyCells, "", "", {"200x200"}},
       "A contact sheet of 200x200 cells has more than {2} cells."},
  };
  // A mismatch does not stop the loop, and the name tells which case it was, since they all fail
  // on this same line.
  for (const auto& c : cases) EXPECT_EQ(MessageText(c.error), c.text) << c.name;
}

// Walks the catalogue itself rather than a list of ids, so an entry added later is checked without
// a change here.
TEST(JobErrorText, EveryMessageAndPieceHasAText) {
  for (const CatalogueEntry* entry = CatalogueBegin(); entry != CatalogueEnd(); ++entry) {
    // Unreported is the one id whose text must be empty, because ShowError stays silent for it.
    if (entry->id == MessageId::Unreported) {
      EXPECT_STREQ(entry->text, "");
      continue;
    }
    EXPECT_STRNE(entry->text, "") << static_cast<int>(entry->id);
    // Compares addresses, not contents: the lookup by id must land on this very entry. Two entries
    // sharing an id would fail here, as one lookup cannot lead to both.
    EXPECT_EQ(&CatalogueEntryOf(entry->id), entry);
  }
}

// The recorder has to exist before the first ShowError, because its list is what the checks read.
TEST(ShowError, ShowsTheTextWithItsTitleAndIconAndNothingForAnUnreportedFailure) {
  test_support::MessageRecorder messages;
  ShowError(JobError{});
  // The id alone decides the silence: a file and a reason filled in do not make an Unreported
  // failure visible.
  ShowError(JobError{MessageId::Unreported, "/v/a.mkv", "Interrupted system call", {}});
  EXPECT_TRUE(messages.shown.empty());
  ShowError(JobError{MessageId::NoDecoder, "/v/a.mkv", "no decoder for this stream", {}});
  ShowError(JobError{MessageId::FrameFailure, "/v/a.mkv", "", {}});
  // Stops the test on a wrong count, since the lines below index both entries.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, "没有合适这个视频的解码器!\nno decoder for this stream");
  EXPECT_EQ(messages.shown[0].title, "Stillreel");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
  // Title and icon go with the message: NoDecoder is shown as information under the program's
  // name, FrameFailure as an error.
  EXPECT_EQ(messages.shown[1].title, "Error");
  EXPECT_EQ(messages.shown[1].icon, MessageIcon::Error);
}

// A batch line names the video first, so its failure is the rest of the line:
// in English, without that video's path, its lines joined.
TEST(FailureLine, IsWhatFailedAndWhyOnOneLineWithoutTheVideo) {
  // Serves both as the file in most errors and as the video FailureLine is told to leave out. In
  // the last case the reason's first line goes because it names this path, the full stops at the
  // end of the message and of the reason go too, and a colon joins what is left.
  const std::string video = "/v/a b.mkv";
  const struct {
    const char* name;
    JobError error;
    std::string line;
  } cases[] = {
      {"the video's path left out, the reason after a colon",
       {MessageId::UnableToOpenFile, video, "Invalid data found when processing input", {}},
       "Unable to open file: Invalid data found when processing input"},
      {"no reason known", {MessageId::NoVideoStream, video, "", {}}, "The file has no video stream"},
      {"another file than the video stays named",
       {MessageId::OutputNotPlainFile, "/out/a b.jpg", "", {}},
       "The output path names something that is not a plain file: /out/a b.jpg"},
      {"a failed save in English, the window's hint left out",
       {MessageId::SaveFailed, video, "The folder /out cannot be written; choose ...",
        {"75", "The file /out/a.jpg could not be written: Permission denied"}},
       "the picture could not be saved: The file /out/a.jpg could not be written: Permission denied"},
      {"no decoder, in English", {MessageId::NoDecoder, video, "no decoder for h264", {}},
       "no decoder for this video: no decoder for h264"},
      {"a reason of several lines, its line naming the video dropped",
       {MessageId::FrameFailure, video, "File: /v/a b.mkv\nThe video is 0:01 long; the still was asked for at 0:09.", {}},
       "There was an error writing the AVI to the screen: The video is 0:01 long; the still was asked for at 0:09"},
  };
  for (const auto& c : cases) {
    const std::string line = FailureLine(c.error, video);
    EXPECT_EQ(line, c.line) << c.name;
    // States the rule apart from the exact texts: an expected line edited to hold a line break
    // would still fail here.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << c.name;
  }
}

// Follows one error through the types: from JobError to Status, to Result, and back to Status,
// with its id intact at the end.
TEST(Status, ConvertsToTrueOnlyWithoutAnErrorAndAResultCarriesEither) {
  EXPECT_TRUE(Status());
  // A JobError converts to a Status by itself, which is what lets OpenProbedSource return either
  // one.
  const Status failed = JobError{MessageId::NoVideoStream, "/v/a.m4a", "", {}};
  // Must stop here on failure, since only a failed Status has an error to read.
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.Error().file, "/v/a.m4a");
  const Result<int> value = 7;
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 7);
  EXPECT_TRUE(value.AsStatus());
  const Result<int> none = failed.Error();
  ASSERT_FALSE(none);
  // A failed Result gives the caller's fallback instead of a value.
  EXPECT_EQ(none.ValueOr(-1), -1);
  EXPECT_EQ(none.AsStatus().Error().what, MessageId::NoVideoStream);
}

}  // namespace
}  // namespace stillreel

/*
 * Checks the progress text for a terminal, first as a plain string and then as the bytes written
 * to a stream. In the second test ProgressStrip calls reach a TerminalProgress, which exists only
 * inside an inner scope, and the stream is read back after its destructor has run.
 */
#include "surface/terminal_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "surface/drawing_surface.h"
#include "surface/progress_strip.h"
#include "support/gui_application.h"
#include "support/message_recorder.h"

namespace stillreel {
namespace {

TEST(FormatProgressLine, ShowsTheCaptionAndThePercentOfABar) {
  struct Case {
    const char* caption;
    int32_t value, maximum;
    const char* line;
  };
  // The percentage is cut, not rounded up: 2 of 13 is 15.38 and gives 15. A value past the maximum
  // stops at 100, a zero maximum drops the percentage, and an empty caption gives an empty line
  // even with 3 of 7.
  const Case cases[] = {
      {"Grabber...", 2, 13, "Grabber... 15%"},
      {"Create thumbnails...", 13, 13, "Create thumbnails... 100%"},
      {"Grabber...", 0, 13, "Grabber... 0%"},
      {"Please wait...Initialize.", 0, 100, "Please wait...Initialize."},  // caption only, as on the strip
      {"Save picture...", 0, 100, "Save picture..."},
      {"odd", 20, 13, "odd 100%"},
      {"odd", 5, 0, "odd"},
      {"", 3, 7, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatProgressLine(QString::fromUtf8(c.caption), c.value, c.maximum), c.line) << c.caption;
}

// unique_ptr calls its deleter only for a non-null pointer, so a failed tmpfile does not reach
// fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string ContentOf(std::FILE* file) {
  // The stream was last written to; C requires a flush or a reposition before reading from it.
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  return text;
}

TEST(TerminalProgress, RewritesOneLineAndClearsItBeforeMessagesAndAtTheEnd) {
  test_support::EnsureGuiApplication();
  test_support::MessageRecorder recorder;
  std::unique_ptr<std::FILE, FileCloser> stream(std::tmpfile());
  ASSERT_TRUE(stream);
  DrawingSurface strip(228, 13, QColor(224, 224, 224));
  {
    // Created after the recorder, so that messages pass through it to the recorder and its
    // destructor can put the recorder back.
    TerminalProgress progress(stream.get());
    // An empty caption with no line showing writes nothing: the expected output begins with the
    // second call.
    ProgressStrip(strip, 0, 100, QString());
    ProgressStrip(strip, 2, 13, QStringLiteral("Grabber..."));
    ShowMessage("There was an error writing the AVI to the screen.", "Error", MessageIcon::Error);
    ProgressStrip(strip, 0, 100, QStringLiteral("Save picture..."));
  }
  EXPECT_EQ(ContentOf(stream.get()), "\rGrabber... 15%\x1b[K\r\x1b[K\rSave picture...\x1b[K\r\x1b[K");
  ASSERT_EQ(recorder.shown.size(), 1u);
  EXPECT_EQ(recorder.shown[0].title, "Error");
  EXPECT_EQ(&CurrentMessageService(), &recorder);  // restored
}

}  // namespace
}  // namespace stillreel

// File names in any script: the header's fonts (the sheet font and the
// fallbacks the font configuration offers, from the packages the set-up
// installs) have a glyph for every character of twelve scripts, asked
// through the font machinery that draws them; a character no font has is
// counted, and drawn as what it is (a box) while the rest is drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "sheet/compose_sheet.h"
#include "sheet/picture_notes.h"
#include "sheet/sheet_style.h"
#include "sheet/sheet_texts.h"
#include "surface/drawing_surface.h"
#include "surface/surface_font.h"
#include "support/gui_application.h"
#include "support/pixel_bounds.h"

namespace stillreel {
namespace {

struct Script {
  const char* name;
  const char* sample;  // UTF-8
};

const Script kScripts[] = {
    {"Latin with accents", "Café déjà vu – Ångström, Łódź, naïve, Ørsted"},
    {"Greek", "Καλημέρα κόσμε"},
    {"Cyrillic", "Привет, мир — Ёлка"},
    {"Arabic", "مرحبا بالعالم"},
    {"Hebrew", "שלום עולם"},
    {"Devanagari", "नमस्ते दुनिया"},
    {"Bengali", "হ্যালো বিশ্ব"},
    {"Thai", "สวัสดีชาวโลก"},
    {"CJK", "你好世界 こんにちは カタカナ"},
    {"Hangul", "안녕하세요 세계"},
    {"Ethiopic", "ሰላም ልዑል"},
    {"Emoji", "🎬🎥😀🌍❤️👍🏽"},
};

// U+10FFFD, a private-use character of the last plane: no font has it.
const std::string kNoGlyph = "\xF4\x8F\xBF\xBD";

std::string CodePoints(const std::u32string& characters) {
  std::string text;
  for (char32_t c : characters) text += " U+" + QString::number(static_cast<uint>(c), 16).toUpper().toStdString();
  return text;
}

class HeaderScriptsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test_support::EnsureGuiApplication(); }
  // The file-name line's font: the header's large bold.
  static QFont HeaderFont() {
    return MakeSurfaceFont(ResolveFontFamily(QString::fromLatin1(kSheetFontName)), kHeaderLargePoints, true);
  }
};

TEST_F(HeaderScriptsTest, EveryCharacterOfTwelveScriptsHasAGlyph) {
  for (const Script& script : kScripts) {
    const std::u32string missing =
        CharactersWithoutGlyph(HeaderFont(), QString::fromStdString(FileNameLine(std::string("/v/") + script.sample)));
    EXPECT_TRUE(missing.empty()) << script.name << ": no glyph for" << CodePoints(missing);
  }
}

TEST_F(HeaderScriptsTest, OnlyCharactersThatDrawSomethingAreCounted) {
  struct Case {
    std::string text;
    size_t missing;
  } cases[] = {
      {"a" + kNoGlyph + "b" + kNoGlyph, 2},
      {"\xE2\x80\x8D\xE2\x80\x8F\t\xEF\xB8\x8F ", 0},  // a joiner, a direction mark, a tab, a variation selector, a blank
      {"x" + kNoGlyph + "\xEF\xB8\x8F", 1},          // the selector after the box adds none
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharactersWithoutGlyph(HeaderFont(), QString::fromStdString(c.text)).size(), c.missing) << c.text;
}

// The header of a sheet named with a character no font has still draws the
// rest of its line, and the painter counts what it could not draw.
TEST_F(HeaderScriptsTest, TheSheetDrawsWhatItCanAndCountsTheRest) {
  SheetInput input{2, 1, 160, 120, "/v/clip " + kNoGlyph + " नमस्ते " + kNoGlyph + ".mkv",
                   320, 240, 60000};
  DrawingSurface canvas{10, 10, QColor(255, 0, 0)};
  SheetPainter painter(canvas, input);
  ASSERT_TRUE(painter.Begin());
  EXPECT_EQ(painter.HeaderMissingCharacters(), std::u32string(2, U'\U0010FFFD'));
  // The file-name line's ink runs on to where the line ends.
  const QImage sheet = canvas.Image().Image();
  const QRect ink = test_support::PixelBounds(sheet, QRect(0, 0, sheet.width(), 28),
                                              [](QRgb p) { return p != kSheetBackColor.rgb(); });
  canvas.SetFontSize(kHeaderLargePoints);
  canvas.SetFontBold(true);
  const double lineWidth = canvas.TextWidth(QString::fromStdString(FileNameLine(input.inputPath)));
  EXPECT_GT(ink.right(), 25 + lineWidth - 8);
  EXPECT_EQ(MissingGlyphsNote(painter.HeaderMissingCharacters()),
            "the header could not draw 2 characters: U+10FFFD (" + kNoGlyph + ")");
}

}  // namespace
}  // namespace stillreel

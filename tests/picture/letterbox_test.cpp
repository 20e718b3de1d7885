#include "picture/letterbox.h"

#include <gtest/gtest.h>

namespace stillreel {
namespace {

struct LetterboxCase {
  int32_t sourceWidth, sourceHeight, targetWidth, targetHeight;
  LetterboxRect expected;
};

void PrintTo(const LetterboxCase& c, std::ostream* out) {
  *out << c.sourceWidth << "x" << c.sourceHeight << " into " << c.targetWidth << "x" << c.targetHeight;
}

class LetterboxTest : public ::testing::TestWithParam<LetterboxCase> {};

TEST_P(LetterboxTest, PlacesTheImageWithHalvesRoundedToEven) {
  const LetterboxCase& c = GetParam();
  const LetterboxRect got = FitLetterbox(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight);
  EXPECT_EQ(got, c.expected) << "got x " << got.x << " y " << got.y << " " << got.w << "x" << got.h;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LetterboxTest,
    ::testing::Values(
        // PAL frame: pillarbox of 10 on each side.
        LetterboxCase{720, 576, 320, 240, {10, 0, 300, 240}},
        // Wide film: letterbox bands of 52 above and below.
        LetterboxCase{640, 272, 320, 240, {0, 52, 320, 136}},
        // h = round(213.33) = 213, y = round(13.5) = 14 (the even neighbour).
        LetterboxCase{720, 480, 320, 240, {0, 14, 320, 213}},
        // w = round(146.67) = 147, x = round(6.5) = 6 (the even neighbour).
        LetterboxCase{352, 288, 160, 120, {6, 0, 147, 120}},
        // Equal ratios take the height branch and fill the target.
        LetterboxCase{640, 480, 320, 240, {0, 0, 320, 240}},
        // x = round(1.5) = 2 and round(0.5) = 0.
        LetterboxCase{640, 480, 323, 240, {2, 0, 320, 240}}, LetterboxCase{640, 480, 321, 240, {0, 0, 320, 240}},
        // Enlarging works the same way.
        LetterboxCase{160, 120, 720, 576, {0, 18, 720, 540}},
        // A source far thinner than the target rounds to nothing; callers refuse it.
        LetterboxCase{10000, 1, 320, 240, {0, 120, 320, 0}}));

}  // namespace
}  // namespace stillreel

/*
 * Drives ValueProblem from a table: each row gives a text, the form it should have and the
 * expected complaint, and one parameterised test body runs once per row. Accepted rows expect an
 * empty result, refused rows the exact message text, so rewording a message means changing its
 * rows too.
 */
#include <gtest/gtest.h>

#include "common/value_rule.h"

namespace stillreel {
namespace {

struct RuleCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  const char* text;
  ValueForm form;
  const char* problem;  // nullptr: a value of the form
};

class ValueRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ValueRuleTest, OneRuleForEveryNumberAndSizeText) {
  const auto problem = ValueProblem(GetParam().text, GetParam().form);
  if (!GetParam().problem) {
    // The streamed part is evaluated only if the expectation fails, so the dereference happens
    // only when there is a problem to print.
    EXPECT_FALSE(problem) << *problem;
  } else {
    // ASSERT leaves the test here on an empty result, before the next line dereferences it.
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, GetParam().problem);
  }
}

// The long numbers sit just past 2^64: 18446744073709551619 is 2^64 + 3, which would wrap to an
// acceptable 3, and 18446744073709551871 would wrap to quality 255. The limits are tested from
// both sides: 100x100 is exactly 10000 cells and passes, 101x100 is 10100 and fails.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueRuleTest,
    ::testing::Values(
        RuleCase{"grid", "4x3", ValueForm::Grid, nullptr},
        RuleCase{"grid_rounds_and_trims", " 2.5x 3 ", ValueForm::Grid, nullptr},
        RuleCase{"grid_upper_case_x", "4X4", ValueForm::Grid, "not two numbers joined by a lower-case x"},
        RuleCase{"grid_word", "abc", ValueForm::Grid, "not two numbers joined by a lower-case x"},
        RuleCase{"grid_three_pieces", "2x2x2", ValueForm::Grid, "not two numbers joined by a lower-case x"},
        RuleCase{"grid_no_cell", "0x0", ValueForm::Grid, "gives no cell"},
        RuleCase{"grid_negative", "-2x3", ValueForm::Grid, "gives no cell"},
        RuleCase{"grid_missing_piece", "4x", ValueForm::Grid, "not a number"},
        RuleCase{"grid_wraps_64_bits", "18446744073709551619x1", ValueForm::Grid, "out of range"},
        RuleCase{"grid_too_many_cells", "101x100", ValueForm::Grid, "more than 10000 cells"},
        RuleCase{"grid_largest", "100x100", ValueForm::Grid, nullptr},
        RuleCase{"size", "320x240", ValueForm::CellSize, nullptr},
        RuleCase{"size_own", "", ValueForm::CellSize, nullptr},
        RuleCase{"size_own_sides", "-1x-1", ValueForm::CellSize, nullptr},
        RuleCase{"size_no_pixel", "320x0", ValueForm::CellSize, "gives no pixel"},
        RuleCase{"size_too_wide", "40000x10", ValueForm::CellSize, "out of range"},
        RuleCase{"quality", "255", ValueForm::Quality, nullptr},
        RuleCase{"quality_too_high", "256", ValueForm::Quality, "out of range"},
        RuleCase{"quality_huge", "18446744073709551871", ValueForm::Quality, "out of range"},
        RuleCase{"quality_word", "best", ValueForm::Quality, "not a number"},
        RuleCase{"position_negative", "-5", ValueForm::Position, nullptr},
        RuleCase{"position_past_32_bits", "2147483648", ValueForm::Position, "out of range"},
        RuleCase{"position_wraps_64_bits", "18446744073709551620", ValueForm::Position, "out of range"},
        RuleCase{"position_exponent", "1e3", ValueForm::Position, "not a number"},
        RuleCase{"format_any_case", " WebP ", ValueForm::PictureFormat, nullptr},
        RuleCase{"format_extension", ".png", ValueForm::PictureFormat, "not a picture format"},
        RuleCase{"format_other", "gif", ValueForm::PictureFormat, "not a picture format"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stillreel

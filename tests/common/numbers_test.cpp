/*
 * Checks how decimal text becomes whole numbers. A table drives ParseRoundedNumber, which answers
 * with no value for text it refuses. The conversions to uint8_t and int32_t are then tried at the
 * edges of their types, with one variable carried through several calls to show that a failed call
 * leaves it alone.
 */
#include <gtest/gtest.h>

#include "common/numbers.h"

namespace stillreel {
namespace {

struct NumberCase {
  const char* text;
  // No value means the text is refused, which is not the same as zero: ".5" gives 0, "." gives
  // nothing.
  std::optional<int64_t> value;
};

class ParseRoundedNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseRoundedNumberTest, ReadsDecimalAndRoundsHalvesToEven) {
  EXPECT_EQ(ParseRoundedNumber(GetParam().text), GetParam().value) << "text: '" << GetParam().text << "'";
}

// Only exact halves go to the even neighbour: 6.5 gives 6, but 6.50001 gives 7. The largest value
// accepted is 2^62; one more is refused although int64_t could hold it. Unchecked,
// 18446744073709551620 would wrap to 4.
INSTANTIATE_TEST_SUITE_P(Table, ParseRoundedNumberTest, ::testing::Values(
    NumberCase{"12", 12}, NumberCase{"  7 ", 7}, NumberCase{"\t-3", -3}, NumberCase{"+4", 4},
    NumberCase{"2.5", 2}, NumberCase{"3.5", 4}, NumberCase{"7.5", 8}, NumberCase{"6.5", 6},
    NumberCase{"6.50001", 7}, NumberCase{"6.49999", 6}, NumberCase{"-2.5", -2}, NumberCase{"-3.5", -4},
    NumberCase{".5", 0}, NumberCase{"1.", 1}, NumberCase{"0.5", 0}, NumberCase{"1.5", 2},
    NumberCase{"", std::nullopt}, NumberCase{"  ", std::nullopt}, NumberCase{"ten", std::nullopt},
    NumberCase{"1e3", std::nullopt}, NumberCase{"0x10", std::nullopt}, NumberCase{"1,000", std::nullopt},
    NumberCase{"1 2", std::nullopt}, NumberCase{".", std::nullopt}, NumberCase{"-", std::nullopt},
    NumberCase{"99999999999999999999999", std::nullopt},
    // Past 2^64 the product wraps to a small number if it is not checked first.
    NumberCase{"18446744073709551620", std::nullopt}, NumberCase{"18446744073709551619", std::nullopt},
    NumberCase{"-18446744073709551617", std::nullopt}, NumberCase{"4611686018427387904", int64_t{1} << 62},
    NumberCase{"4611686018427387905", std::nullopt}));

TEST(ConvertTest, OutOfRangeOrNotANumberLeavesTargetUnchanged) {
  uint8_t quality = 42;
  EXPECT_FALSE(ConvertToUInt8("300", quality));
  EXPECT_FALSE(ConvertToUInt8("abc", quality));
  // Parses well as a number, so only the range check refuses it; a plain cast would store 255.
  EXPECT_FALSE(ConvertToUInt8("-1", quality));
  EXPECT_EQ(quality, 42);
  EXPECT_TRUE(ConvertToUInt8("255", quality));
  EXPECT_EQ(quality, 255);
  EXPECT_TRUE(ConvertToUInt8("254.5", quality));  // rounds to even: 254
  EXPECT_EQ(quality, 254);

  int32_t position = 5;
  EXPECT_FALSE(ConvertToInt32("2147483648", position));
  EXPECT_EQ(position, 5);
  EXPECT_TRUE(ConvertToInt32("-2147483648", position));
  EXPECT_EQ(position, INT32_MIN);
  EXPECT_FALSE(ConvertToInt32("2147483647.5", position));  // rounds to 2147483648: out of range
}

}  // namespace
}  // namespace stillreel

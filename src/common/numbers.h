#pragma once
// Text-to-number conversion shared by the settings file, the command line and
// the pieces of the grid and size texts: a decimal number with blanks around it,
// an optional sign and an optional fraction; a fraction rounds to the nearest
// whole number with halves going to the even neighbour. Nothing else is a
// number (no exponents, hexadecimal or thousands separators).
#include <cstdint>
#include <optional>
#include <string_view>

namespace stillreel {

// The rounded value, or nothing when the text is not a number or does not fit in 64 bits.
std::optional<int64_t> ParseRoundedNumber(std::string_view text);

// Set the target only when the text converts and the value lies in its range;
// otherwise leave it unchanged. Return whether the target was set.
bool ConvertToInt32(std::string_view text, int32_t& target);
bool ConvertToUInt8(std::string_view text, uint8_t& target);

// A whole number written with digits alone (no blanks, sign or fraction), as
// the batch and thumbnail options take them, within [low, high]; nothing otherwise.
std::optional<int64_t> ParseDigits(std::string_view text, int64_t low, int64_t high);

// Round to nearest, ties to even, as every fraction-to-whole conversion here does.
int64_t RoundHalfEven(double value);

}  // namespace stillreel

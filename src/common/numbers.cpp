/*
 * Turns decimal text into whole numbers digit by digit, without going through floating point, so
 * large values and exact halves are not distorted. ParseRoundedNumber splits off sign and
 * fraction, and the two ConvertTo functions narrow its result to their own range. ParseDigits is a
 * separate, stricter path that takes digits alone.
 */
#include "common/numbers.h"

#include <cmath>
#include <limits>

#include "common/standalone.h"

namespace stillreel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Is the fraction digits text above, at or below one half? -1, 0 or 1.
int CompareFractionWithHalf(std::string_view digits) {
  // Works on the text, so length costs no precision: "5" and "500" are exactly half, "5001" is
  // above, "4999" below. An empty fraction counts as below.
  if (digits.empty()) return -1;
  if (digits[0] != '5') return digits[0] > '5' ? 1 : -1;
  for (char c : digits.substr(1)) {
    if (c != '0') return 1;
  }
  return 0;
}

}  // namespace

std::optional<int64_t> ParseDigits(std::string_view text, int64_t low, int64_t high) {
  if (text.empty() || text.size() > 18) return std::nullopt;  // 18 digits always fit 64 bits
  int64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// nearbyint follows the current rounding mode; ties go to even because that is the default mode.
int64_t RoundHalfEven(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

std::optional<int64_t> ParseRoundedNumber(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  // One side of the dot may be empty, so ".5" and "5." are numbers, but "." and a lone sign are
  // not.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  for (char c : whole) if (!IsDigit(c)) return std::nullopt;
  for (char c : fraction) if (!IsDigit(c)) return std::nullopt;

  // Magnitudes are accumulated exactly; anything past 2^62 cannot fit a field
  // anyway. Each step is checked before it multiplies, so nothing wraps.
  constexpr uint64_t kLimit = uint64_t{1} << 62;
  uint64_t magnitude = 0;
  for (char c : whole) {
    const auto digit = static_cast<uint64_t>(c - '0');
    if (magnitude > (kLimit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  int half = CompareFractionWithHalf(fraction);
  // A tie moves only an odd magnitude: "2.5" stays 2, "3.5" becomes 4. The sign is applied
  // afterwards, so "-2.5" gives -2.
  if (half > 0 || (half == 0 && magnitude % 2 == 1)) ++magnitude;
  int64_t value = static_cast<int64_t>(magnitude);
  return negative ? -value : value;
}

bool ConvertToInt32(std::string_view text, int32_t& target) {
  auto value = ParseRoundedNumber(text);
  // The range is tested after rounding: "2147483647.4" fits, while "2147483647.5" becomes
  // 2147483648 and is refused.
  if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
    return false;
  target = static_cast<int32_t>(*value);
  return true;
}

bool ConvertToUInt8(std::string_view text, uint8_t& target) {
  auto value = ParseRoundedNumber(text);
  if (!value || *value < 0 || *value > 255) return false;
  target = static_cast<uint8_t>(*value);
  return true;
}

}  // namespace stillreel

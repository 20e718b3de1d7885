/*
 * Checks a user's text against the form its field expects and words the answer. ValueProblem picks
 * the check by form: single numbers go to NumberProblem, and grids and cell sizes to PairProblem,
 * which cuts the text at the "x". An empty optional means the value is good; otherwise it holds
 * the reason. ExpectedForm is the counterpart that describes the form, built on the same limits,
 * so a changed rule must be changed in both.
 */
#include "common/value_rule.h"

#include <limits>

#include "common/numbers.h"
#include "common/picture_format.h"
#include "common/picture_limits.h"
#include "common/standalone.h"

namespace stillreel {
namespace {

struct Range {
  int64_t low, high;
};

// Held as 64-bit numbers, so a parsed value beyond 32 bits can be compared before anything narrows
// it.
constexpr Range kInt32{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};

// A sign, digits and at most one ".": a number, if perhaps too large to read.
bool LooksLikeNumber(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  const size_t dot = text.find('.');
  const bool oneDot = dot == std::string_view::npos || text.find('.', dot + 1) == std::string_view::npos;
  // At least one digit is required, so "." and "-" alone fail, while "12.5" and ".5" pass.
  return oneDot && text.find_first_of("0123456789") != std::string_view::npos &&
         text.find_first_not_of("0123456789.") == std::string_view::npos;
}

// Called only after ParseRoundedNumber has refused the text, so one that still has the shape of a
// number is reported as out of range.
std::string Unreadable(std::string_view text) { return LooksLikeNumber(text) ? "out of range" : "not a number"; }

std::optional<std::string> NumberProblem(std::string_view text, Range range) {
  const std::optional<int64_t> value = ParseRoundedNumber(text);
  if (!value) return Unreadable(text);
  if (*value < range.low || *value > range.high) return std::string("out of range");
  return std::nullopt;
}

constexpr Range kSide{1, kMaxPictureSide};
constexpr Range kCount{1, kMaxSheetCells};

// Two pieces joined by one lower-case "x"; each within range (a cell side may
// also be -1, the video's own).
std::optional<std::string> PairProblem(std::string_view text, Range range, bool ownSideAllowed) {
  // "4x3" is cut into "4" and "3"; "4x3x2" has a second "x" and "4X3" has none in lower case, so
  // both are refused.
  const size_t cut = text.find('x');
  if (cut == std::string_view::npos || text.find('x', cut + 1) != std::string_view::npos)
    return std::string("not two numbers joined by a lower-case x");
  for (const std::string_view piece : {text.substr(0, cut), text.substr(cut + 1)}) {
    const std::optional<int64_t> value = ParseRoundedNumber(piece);
    if (!value) return Unreadable(piece);
    // Must come before the test for values below 1, which would refuse -1 as giving no pixel.
    if (ownSideAllowed && *value == -1) continue;
    if (*value < 1) return std::string(ownSideAllowed ? "gives no pixel" : "gives no cell");
    if (*value > range.high) return std::string("out of range");
  }
  return std::nullopt;
}

std::optional<std::string> GridProblem(std::string_view text) {
  // This check has to pass first: it proves that there is an "x" and that both pieces parse, which
  // the dereferences below rely on. It also holds each side to kMaxSheetCells before they are
  // multiplied.
  if (auto problem = PairProblem(text, kCount, false)) return problem;
  const size_t cut = text.find('x');
  const int64_t cells = *ParseRoundedNumber(text.substr(0, cut)) * *ParseRoundedNumber(text.substr(cut + 1));
  // Two sides within the limit can still multiply to more than it, so the product is tested too.
  if (cells > kMaxSheetCells) return "more than " + std::to_string(kMaxSheetCells) + " cells";
  return std::nullopt;
}

}  // namespace

std::string ExpectedForm(ValueForm form) {
  switch (form) {
    case ValueForm::Position: return "whole seconds, a number from " + std::to_string(kInt32.low) + " to " +
                                     std::to_string(kInt32.high);
    case ValueForm::Quality: return "a number from 0 to 255";
    case ValueForm::Switch: return "a whole number, such as 0 or 1";
    case ValueForm::Grid:
      return "CxR, columns and rows of 1 or more joined by a lower-case x, such as 4x3, at most " +
             std::to_string(kMaxSheetCells) + " cells";
    case ValueForm::CellSize:
      return "WxH, width and height in pixels from 1 to " + std::to_string(kMaxPictureSide) +
             " joined by a lower-case x, such as 320x240";
    case ValueForm::PictureFormat: return PictureFormatNames();
  }
  return {};
}

std::optional<std::string> ValueProblem(std::string_view text, ValueForm form) {
  switch (form) {
    case ValueForm::Position:
    case ValueForm::Switch: return NumberProblem(text, kInt32);
    case ValueForm::Quality: return NumberProblem(text, {0, 255});
    case ValueForm::Grid: return GridProblem(text);
    // Empty text is accepted before PairProblem sees it, since that would refuse it for having no
    // "x".
    case ValueForm::CellSize: return text.empty() ? std::nullopt : PairProblem(text, kSide, true);
    case ValueForm::PictureFormat:
      return PictureFormatNamed(text) ? std::nullopt : std::optional<std::string>("not a picture format");
  }
  return std::nullopt;
}

}  // namespace stillreel

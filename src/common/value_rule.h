#pragma once
// One rule for every number and size text the user gives, on the command line
// or in the settings file: the text converts as common/numbers.h reads numbers
// and lies in its field's range, and a grid or size text is two such numbers
// joined by one lower-case "x" that give at least one cell of at least one
// pixel. The command line refuses a value that breaks the rule before anything
// is written; the settings file keeps the value it had and says so.
#include <optional>
#include <string>
#include <string_view>

namespace stillreel {

enum class ValueForm {
  Position,  // whole seconds, a 32-bit signed number
  Quality,   // 0 to 255
  Switch,    // a 32-bit signed number (AVSInput, Record)
  Grid,      // "CxR": columns and rows from 1, at most kMaxSheetCells cells
  CellSize,  // "WxH": sides from 1 to kMaxPictureSide, or -1 for the video's own; empty: the video's own size
  PictureFormat,  // a name of common/picture_format.h: jpeg, png or webp
};

// The form expected, in words, such as "CxR, columns and rows joined by a
// lower-case x, such as 4x3".
std::string ExpectedForm(ValueForm form);

// Why the text is not a value of the form ("not a number", "out of range",
// "gives no cell", ...), or nothing when it is.
std::optional<std::string> ValueProblem(std::string_view text, ValueForm form);

}  // namespace stillreel

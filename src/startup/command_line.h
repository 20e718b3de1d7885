#pragma once
// The argument text: the program's arguments joined with single spaces. It is
// either a plain path, or options after option marks. An option mark is a "/"
// at the start of the text or right after a space, followed by one of the
// letters i o p s m q a x (either case), followed by a space or the end of the
// text; every other "/" belongs to a path. So "/i /home/u/My Clips/a.mkv /x"
// names the input "/home/u/My Clips/a.mkv" and asks to close after the job.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/job_error.h"

#include "common/job_settings.h"

namespace stillreel {

// The text before the first mark, then the text after each mark (without the
// "/"), each with spaces trimmed at both ends; later pieces are dropped.
inline constexpr size_t kCommandTokenSlots = 9;
using CommandTokens = std::array<std::string, kCommandTokenSlots>;

bool ContainsOptionMark(std::string_view text);
CommandTokens SplitAtOptionMarks(std::string_view text);

// Sets InputPath, OutputPath, Position, ScreenSize, Thumbnails, Quality,
// AVSInput and ExitAfterJob of job from a non-empty argument text. A value that
// does not convert leaves its field as it was.
void ReadArgumentText(std::string_view text, JobSettings& job);

// The refusal (MessageId::RefusedOptionValue) of the first number, grid or size value among the
// options that breaks the one rule of common/value_rule.h (naming the value
// and the form expected), or nothing. Start-up refuses such a command line
// before anything is written.
std::optional<JobError> RefusedArgumentValue(std::string_view text);

// The input path cut before its last "." (the whole path when it has none),
// plus the picture format's extension (".jpg", ".png", ".webp").
std::string DefaultOutputPath(const std::string& inputPath, const std::string& formatText);

}  // namespace stillreel

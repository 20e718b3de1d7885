#pragma once
// The picture written to standard output: "-" as the output path. Standard
// output then carries the picture's bytes and nothing else, so from the
// moment a run knows its picture goes there, the descriptor is held for the
// picture alone and descriptor 1 points to standard error: a stray line
// from Qt or a library lands there and never in the picture.
#include <optional>
#include <string>
#include <string_view>

namespace stillreel {

inline constexpr const char* kStandardOutputPath = "-";

// True for the output path that names standard output rather than a file.
bool IsStandardOutput(const std::string& path);

// Takes standard output for the picture (see above); later calls do nothing.
// Without it the picture goes to descriptor 1 as it is.
void ReserveStandardOutput();

// The descriptor the picture goes to: the one held, else 1.
int StandardOutputDescriptor();

// Writes all of bytes there; nothing, or why not ("Broken pipe" when the
// reader went away, which ends nothing by signal).
std::optional<std::string> WriteStandardOutput(std::string_view bytes);

}  // namespace stillreel

#pragma once
#include <cstdint>
#include <string>

namespace stillreel {

// "hh:mm:ss", each at least two digits (hours may have more), optionally
// followed by ",mmm"; a time below zero is the same with a "-" before it.
// Seconds are cut, never rounded up: 999 gives 00:00:00.
std::string FormatMilliseconds(int64_t milliseconds, bool WithMilliseconds);

}  // namespace stillreel

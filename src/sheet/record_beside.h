#pragma once
// The record a sheet's job writes beside its picture, as the window sees it
// before a job: whether a file of another program is in its place.
#include <optional>
#include <string>

namespace stillreel {

// The record's path beside picturePath when a regular file there is not a
// record of ours (record/record_check.h); nothing otherwise.
std::optional<std::string> ForeignFileAtRecordPath(const std::string& picturePath);

}  // namespace stillreel

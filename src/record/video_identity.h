#pragma once
// Which video file a record was made of, as the file system tells it: its
// size and its modification time. A batch run that skips videos already done
// compares the two with the video as it is now, so a changed video is made
// again.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace stillreel {

struct VideoIdentity {
  int64_t bytes = 0;
  std::string modified;  // ModifiedTimeText of the file's modification time
  bool operator==(const VideoIdentity&) const = default;
};

// The time in UTC, RFC 3339 with nanoseconds: "2026-12-25T17:40:01.123456789Z".
// Empty for a time that gmtime cannot convert.
std::string ModifiedTimeText(const struct timespec& time);

// The size and modification time of the file at path (through links);
// nothing when it cannot be looked at.
std::optional<VideoIdentity> IdentityOfVideoFile(const std::string& path);

// The video's size and modification time a record's text gives; nothing when
// the text is no record or names no modification time (records written
// before it was kept).
std::optional<VideoIdentity> RecordedVideoIdentity(std::string_view recordText);

// The path made absolute against the working folder, with "." and empty
// components left out; ".." stays, so that a linked folder leads where it led.
// Bytes in, bytes out; empty when the working folder cannot be had.
std::string AbsoluteVideoPath(const std::string& path);

}  // namespace stillreel

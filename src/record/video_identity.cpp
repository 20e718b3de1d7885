/*
 * Gives a video's size and modification time in two ways, from the file system and from a record's
 * text, as values that can be compared. The file's time is formatted by ModifiedTimeText, while
 * the record's string is returned unparsed, so equality rests on identical text. Paths are made
 * absolute on their text alone, without resolving links.
 */
#include "record/video_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

namespace stillreel {

std::string ModifiedTimeText(const struct timespec& time) {
  struct tm utc {};
  if (gmtime_r(&time.tv_sec, &utc) == nullptr) return {};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 print as 2026-12.
  char text[64];
  const int written = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09ldZ", utc.tm_year + 1900,
                                    utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                                    static_cast<long>(time.tv_nsec));
  // snprintf returns the length it wanted, so 64 or more means the text was cut.
  return written > 0 && static_cast<size_t>(written) < sizeof text ? std::string(text) : std::string();
}

std::optional<VideoIdentity> IdentityOfVideoFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return VideoIdentity{static_cast<int64_t>(info.st_size), ModifiedTimeText(info.st_mtim)};
}

std::optional<VideoIdentity> RecordedVideoIdentity(std::string_view recordText) {
  // Without exceptions, malformed text parses to a discarded value, which the object test below
  // turns away.
  const nlohmann::json record = nlohmann::json::parse(recordText, nullptr, false);
  if (!record.is_object() || !record.contains("video") || !record["video"].is_object()) return std::nullopt;
  const nlohmann::json& video = record["video"];
  const auto bytes = video.find("size_bytes");
  const auto modified = video.find("modified");
  if (bytes == video.end() || !bytes->is_number_integer() || modified == video.end() || !modified->is_string())
    return std::nullopt;
  return VideoIdentity{bytes->get<int64_t>(), modified->get<std::string>()};
}

std::string AbsoluteVideoPath(const std::string& path) {
  std::string joined = path;
  if (!path.starts_with('/')) {
    // getcwd allocates this buffer itself, so it is released with free.
    const std::unique_ptr<char, decltype(&free)> folder(getcwd(nullptr, 0), &free);
    if (!folder) return {};
    joined = std::string(folder.get()) + "/" + path;
  }
  std::string absolute;
  for (size_t from = 0; from < joined.size();) {
    size_t end = joined.find('/', from);
    if (end == std::string::npos) end = joined.size();
    const std::string_view component(joined.data() + from, end - from);
    // In folder /w, "a//./b/../c" becomes "/w/a/b/../c".
    if (!component.empty() && component != ".") (absolute += '/') += component;
    from = end + 1;
  }
  return absolute.empty() ? "/" : absolute;
}

}  // namespace stillreel

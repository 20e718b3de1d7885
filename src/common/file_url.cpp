/*
 * Turns a dropped list or a single file: URL into a path of raw bytes. DroppedFilePath splits the
 * list and hands its one URL to LocalPathOfFileUrl, which takes off the scheme, the host and any
 * query before it decodes the escapes. Each refusal is an empty optional.
 */
#include "common/file_url.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "common/standalone.h"

namespace stillreel {
namespace {

std::vector<std::string> UrlLines(const std::string& uriList) {
  std::vector<std::string> urls;
  size_t start = 0;
  while (start < uriList.size()) {
    size_t end = uriList.find('\n', start);
    if (end == std::string::npos) end = uriList.size();
    std::string line = uriList.substr(start, end - start);
    // Lines may end in CR LF; the CR would otherwise become part of the file name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') urls.push_back(line);
    start = end + 1;
  }
  return urls;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> PercentDecoded(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%41" gives 4 * 16 + 1 = 65, 'A', while "%4" at the
    // end is refused. A bad first digit makes low -1 too, so one test covers both.
    const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // A NUL would cut the path short in any system call that takes a C string.
  if (bytes.find('\0') != std::string::npos) return std::nullopt;
  return bytes;
}

bool IsThisMachine(const std::string& host) {
  if (host.empty() || host == "localhost") return true;
  // The array starts zeroed and its last byte is held back, so the name is terminated even if it
  // was cut.
  char name[HOST_NAME_MAX + 1] = {};
  return gethostname(name, sizeof name - 1) == 0 && host == name;
}

}  // namespace

std::optional<std::string> DroppedFilePath(const std::string& uriList) {
  const std::vector<std::string> urls = UrlLines(uriList);
  if (urls.size() != 1) return std::nullopt;
  return LocalPathOfFileUrl(urls[0]);
}

std::optional<std::string> LocalPathOfFileUrl(const std::string& url) {
  if (url.size() < 5 || !EqualsIgnoringCase(std::string_view(url).substr(0, 5), "file:")) return std::nullopt;
  std::string rest = url.substr(5);
  if (rest.rfind("//", 0) == 0) {
    // The host lies between the two slashes and the next one: "//localhost/p" gives "localhost",
    // and "///p" gives an empty host, which counts as this machine.
    const size_t pathStart = rest.find('/', 2);
    if (pathStart == std::string::npos || !IsThisMachine(rest.substr(2, pathStart - 2))) return std::nullopt;
    rest.erase(0, pathStart);
  }
  if (rest.empty() || rest[0] != '/') return std::nullopt;
  // The cut comes before decoding, or an escaped "%23" in a name would be taken for a fragment.
  rest = rest.substr(0, rest.find_first_of("?#"));  // a literal '#' or '?' in a name comes escaped
  return PercentDecoded(rest);
}

}  // namespace stillreel

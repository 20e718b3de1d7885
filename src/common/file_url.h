#pragma once
// The path of a file dropped on the window, from the bytes of its
// "text/uri-list", and of a file: URL a file manager hands the thumbnailer. Linux names are bytes: the URL's path is percent-decoded
// byte by byte, so a name that is not UTF-8 arrives as it is on disk.
#include <optional>
#include <string>

namespace stillreel {

inline constexpr const char* kUriListMimeType = "text/uri-list";

// The local path when the list holds exactly one URL and it is a file: URL
// of this machine ("file:///p", "file://localhost/p", "file:/p"); nothing for
// several URLs, another scheme, another host or a broken percent escape.
// Comment lines ("#...") and blank lines do not count.
std::optional<std::string> DroppedFilePath(const std::string& uriList);

// The local path of one file: URL of this machine, decoded as above; nothing
// for another scheme, another host, a broken escape or an escaped NUL.
std::optional<std::string> LocalPathOfFileUrl(const std::string& url);

}  // namespace stillreel

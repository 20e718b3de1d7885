/*
 * Answers every lookup from one small table, so names, format texts and titles stay in step. Names
 * are matched after trimming and in any case, whereas the lookups by format text need an exact
 * match, so ".JPG" finds nothing.
 */
#include "common/picture_format.h"

#include <array>

#include "common/standalone.h"

namespace stillreel {
namespace {

struct NamedFormat {
  std::string_view name;
  std::string_view formatText;
  std::string_view title;
};

// The order here is the order in which PictureFormatNames lists the names.
constexpr std::array<NamedFormat, 3> kNamedFormats = {{
    {"jpeg", ".jpg", "JPEG"},
    {"png", ".png", "PNG"},
    {"webp", ".webp", "WebP"},
}};

}  // namespace

std::optional<std::string> PictureFormatNamed(std::string_view name) {
  name = TrimBlanks(name);
  for (const NamedFormat& format : kNamedFormats)
    if (EqualsIgnoringCase(name, format.name)) return std::string(format.formatText);
  return std::nullopt;
}

std::string PictureFormatNames() {
  std::string names;
  for (size_t i = 0; i < kNamedFormats.size(); ++i) {
    // With three entries, i = 1 gets a comma and i = 2, the last, gets " or ".
    if (i > 0) names += i + 1 == kNamedFormats.size() ? " or " : ", ";
    names += kNamedFormats[i].name;
  }
  return names;
}

std::string PictureFormatName(std::string_view formatText) {
  for (const NamedFormat& format : kNamedFormats)
    if (formatText == format.formatText) return std::string(format.name);
  return {};
}

std::string PictureFormatTitle(std::string_view formatText) {
  for (const NamedFormat& format : kNamedFormats)
    if (formatText == format.formatText) return std::string(format.title);
  return {};
}

}  // namespace stillreel

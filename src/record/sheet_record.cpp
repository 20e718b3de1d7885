#include "record/sheet_record.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include <nlohmann/json.hpp>

#include "version.h"

namespace stillreel {
namespace {

// Keeps the keys in the order written.
using Json = nlohmann::ordered_json;

// "1.10": the version as the product line gives it.
std::string VersionText() {
  const std::string line = ProductLine();
  const size_t at = line.rfind(" v");
  return at == std::string::npos ? line : line.substr(at + 2);
}

// Milliseconds for the record, written with three decimals (see Scalar): a
// double holds every microsecond exactly enough for that below 4.5e12 ms, a
// hundred years and more.
double Milliseconds(int64_t microseconds) { return static_cast<double>(microseconds) / 1000.0; }

Json CellJson(const RecordedCell& cell) {
  Json json{{"frame_index", cell.frameIndex ? Json(*cell.frameIndex) : Json(nullptr)},
            {"time_ms", Milliseconds(cell.timeMicroseconds)},
            {"slot_time_ms", Milliseconds(cell.slotMicroseconds)}};
  if (cell.movedForBlank) json["moved"] = "blank";
  if (cell.shotStartMicroseconds) json["shot_start_ms"] = Milliseconds(*cell.shotStartMicroseconds);
  if (cell.shotEndMicroseconds) json["shot_end_ms"] = Milliseconds(*cell.shotEndMicroseconds);
  return json;
}

// A path's bytes under key, and how they are written under key_encoding.
void AddPath(Json& video, const std::string& key, const std::string& path) {
  const bool utf8 = IsUtf8(path);
  video[key] = utf8 ? path : PercentEncoded(path);
  video[key + "_encoding"] = utf8 ? "utf-8" : "percent";
}

Json VideoJson(const SheetRecord& record) {
  Json video = Json::object();
  AddPath(video, "path", record.videoPath);
  if (!record.videoAbsolutePath.empty()) AddPath(video, "absolute_path", record.videoAbsolutePath);
  video["size_bytes"] = record.videoBytes;
  if (!record.videoModified.empty()) video["modified"] = record.videoModified;
  video["container"] = record.container;
  video["codec"] = record.codec;
  video["width"] = record.width;
  video["height"] = record.height;
  video["frame_rate"] = Json{
      {"numerator", record.rateNumerator}, {"denominator", record.rateDenominator}, {"stated", record.rateStated}};
  video["frame_count"] = record.frameCount;
  video["duration_ms"] = Milliseconds(record.durationMicroseconds);
  if (!record.colourWarning.empty()) video["colour_warning"] = record.colourWarning;
  return video;
}

Json RecordJson(const SheetRecord& record) {
  Json cells = Json::array();
  for (const RecordedCell& cell : record.cells) cells.push_back(CellJson(cell));
  Json json{{"format", kRecordFormatName},
            {"format_version", kRecordFormatVersion},
            {"program", Json{{"name", kProductName}, {"version", VersionText()}}}};
  if (record.pictureBytes)
    json["picture"] = Json{{"size_bytes", *record.pictureBytes}, {"sha256", record.pictureSha256}};
  json["video"] = VideoJson(record);
  json["grid"] = Json{{"columns", record.columns}, {"rows", record.rows}};
  json["cell"] = Json{{"width", record.cellWidth}, {"height", record.cellHeight}};
  if (record.headerMissingGlyphs) json["header_missing_glyphs"] = *record.headerMissingGlyphs;
  json["cells"] = std::move(cells);
  return json;
}

// A string as the library escapes it, except that the record has always
// written every control character as \u00XX, the short forms too.
std::string StringText(const Json& text) {
  const std::string dumped = text.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string out;
  for (size_t i = 0; i < dumped.size(); ++i) {
    if (dumped[i] != '\\' || i + 1 == dumped.size()) {
      out += dumped[i];
      continue;
    }
    const char escaped = dumped[++i];
    const char* code = escaped == 'b'   ? "0008"
                       : escaped == 'f' ? "000c"
                       : escaped == 'n' ? "000a"
                       : escaped == 'r' ? "000d"
                       : escaped == 't' ? "0009"
                                        : nullptr;
    out += '\\';
    out += code ? std::string("u") + code : std::string(1, escaped);
  }
  return out;
}

// Strings, whole numbers, true, false and null as the library writes them;
// the only fractions, the milliseconds, with three decimals and a point
// whatever the locale (the window's Qt takes the user's).
std::string Scalar(const Json& value) {
  if (value.is_string()) return StringText(value);
  if (!value.is_number_float()) return value.dump();
  char text[400];  // room for any double in fixed form
  const auto written = std::to_chars(std::begin(text), std::end(text), value.get<double>(), std::chars_format::fixed, 3);
  return std::string(text, written.ptr);
}

bool HoldsObjectOrArray(const Json& value) {
  return std::any_of(value.begin(), value.end(), [](const Json& item) { return item.is_structured(); });
}

// The record's layout: an object or array that holds an object or array has
// one member a line, indented two spaces a level; any other is on one line.
std::string Laid(const Json& value, size_t indent) {
  if (!value.is_structured()) return Scalar(value);
  const bool object = value.is_object();
  const bool lines = HoldsObjectOrArray(value);
  const std::string inner(indent + 2, ' ');
  std::string text(1, object ? '{' : '[');
  bool first = true;
  for (auto member = value.begin(); member != value.end(); ++member) {
    text += first ? (lines ? "\n" + inner : "") : (lines ? ",\n" + inner : ", ");
    first = false;
    if (object) text += StringText(Json(member.key())) + ": ";
    text += Laid(member.value(), indent + 2);
  }
  if (lines && !first) text += "\n" + std::string(indent, ' ');
  return text + (object ? '}' : ']');
}

// Code points from these lead bytes need their second byte in a narrower range.
bool SecondByteFits(unsigned char lead, unsigned char second) {
  if (lead == 0xE0) return second >= 0xA0;  // not overlong
  if (lead == 0xED) return second <= 0x9F;  // no surrogates
  if (lead == 0xF0) return second >= 0x90;  // not overlong
  if (lead == 0xF4) return second <= 0x8F;  // at most U+10FFFF
  return true;
}

}  // namespace

bool IsUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    size_t extra = 0;
    if (lead < 0x80) extra = 0;
    else if (lead >= 0xC2 && lead <= 0xDF) extra = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) extra = 2;
    else if (lead >= 0xF0 && lead <= 0xF4) extra = 3;
    else return false;
    if (i + extra >= bytes.size()) return false;  // cut short
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      if (k == 1 && !SecondByteFits(lead, next)) return false;
    }
    i += extra + 1;
  }
  return true;
}

std::string PercentEncoded(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string SheetRecordJson(const SheetRecord& record) { return Laid(RecordJson(record), 0) + "\n"; }

}  // namespace stillreel

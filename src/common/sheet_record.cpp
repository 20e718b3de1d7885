/*
 * Builds the JSON record of a sheet as one string, without a JSON library. SheetRecordJson appends
 * the sections in a fixed order; Video and Cell each return a finished piece, and texts that come
 * from outside pass through Quoted. A path that is not valid UTF-8 cannot stand in JSON as it is,
 * so Video asks IsUtf8 first and falls back on PercentEncoded. Nothing is kept between calls.
 */
#include "common/sheet_record.h"

#include <cstdio>

#include "version.h"

namespace stillreel {
namespace {

// "1.10": the version as the product line gives it.
std::string VersionText() {
  const std::string line = ProductLine();
  // The last " v" counts, so one earlier in the line does no harm, and the 2 skips the blank and
  // the "v": "Name v1.10" gives "1.10". Without the mark the whole line serves as the version.
  const size_t at = line.rfind(" v");
  return at == std::string::npos ? line : line.substr(at + 2);
}

// A JSON string of UTF-8 text: quotes, backslashes and control characters escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a byte of a UTF-8 sequence would be negative and pass for a control
    // character below 0x20; the cast prevents that.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      // Bytes from 0x80 up go through unchanged, so the result is valid JSON only if the text was
      // UTF-8 already.
      out += c;
    }
  }
  return out + "\"";
}

// Microseconds as milliseconds with three decimals: 33366 gives "33.366".
std::string Milliseconds(int64_t microseconds) {
  const bool negative = microseconds < 0;
  // Negating in unsigned arithmetic gives even the lowest 64-bit value a magnitude. The sign is
  // printed on its own because the whole part may be zero: -500 gives "-0.500".
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(microseconds) : static_cast<uint64_t>(microseconds);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%03llu", negative ? "-" : "", static_cast<unsigned long long>(magnitude / 1000),
                static_cast<unsigned long long>(magnitude % 1000));
  return text;
}

std::string Cell(const RecordedCell& cell) {
  // A cell without a frame index gets the bare JSON word null, not a quoted text or a made-up
  // number.
  const std::string index = cell.frameIndex ? std::to_string(*cell.frameIndex) : "null";
  return "{\"frame_index\": " + index + ", \"time_ms\": " + Milliseconds(cell.timeMicroseconds) +
         ", \"slot_time_ms\": " + Milliseconds(cell.slotMicroseconds) + "}";
}

std::string Video(const SheetRecord& record) {
  // The path is checked once and both fields follow the answer. A UTF-8 path that contains "%" is
  // written as it is, so a reader must look at path_encoding before decoding anything.
  const bool utf8 = IsUtf8(record.videoPath);
  std::string text = "  \"video\": {\n";
  text += "    \"path\": " + Quoted(utf8 ? record.videoPath : PercentEncoded(record.videoPath)) + ",\n";
  text += std::string("    \"path_encoding\": \"") + (utf8 ? "utf-8" : "percent") + "\",\n";
  text += "    \"size_bytes\": " + std::to_string(record.videoBytes) + ",\n";
  text += "    \"container\": " + Quoted(record.container) + ",\n";
  text += "    \"codec\": " + Quoted(record.codec) + ",\n";
  text += "    \"width\": " + std::to_string(record.width) + ",\n";
  text += "    \"height\": " + std::to_string(record.height) + ",\n";
  // The rate stays a fraction, so that 30000/1001 loses nothing to rounding.
  text += "    \"frame_rate\": {\"numerator\": " + std::to_string(record.rateNumerator) +
          ", \"denominator\": " + std::to_string(record.rateDenominator) +
          ", \"stated\": " + (record.rateStated ? "true" : "false") + "},\n";
  text += "    \"frame_count\": " + std::to_string(record.frameCount) + ",\n";
  text += "    \"duration_ms\": " + Milliseconds(record.durationMicroseconds) + "\n";
  return text + "  },\n";
}

// Code points from these lead bytes need their second byte in a narrower range.
bool SecondByteFits(unsigned char lead, unsigned char second) {
  if (lead == 0xE0) return second >= 0xA0;  // not overlong
  if (lead == 0xED) return second <= 0x9F;  // no surrogates
  if (lead == 0xF0) return second >= 0x90;  // not overlong
  if (lead == 0xF4) return second <= 0x8F;  // at most U+10FFFF
  // The other lead bytes take the full range 0x80 to 0xBF, which IsUtf8 has tested before it calls
  // here.
  return true;
}

}  // namespace

// Steps from one sequence to the next: the lead byte fixes how many bytes must follow, and i moves
// past them all. Empty text counts as UTF-8.
bool IsUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    size_t extra = 0;
    // Refused as leads are 0x80 to 0xBF, which only continue a sequence, 0xC0 and 0xC1, which
    // could only start overlong forms, and 0xF5 upwards, beyond U+10FFFF.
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

// Works byte by byte, so it takes a path in any encoding. "%" is not among the plain characters
// and becomes "%25", which keeps the text reversible; "/" stays, so the folders remain readable.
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
      // High half first: 0xE9 gives 14 and 9, written "%E9".
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string SheetRecordJson(const SheetRecord& record) {
  std::string text = "{\n";
  text += std::string("  \"format\": \"") + kRecordFormatName + "\",\n";
  text += "  \"format_version\": " + std::to_string(kRecordFormatVersion) + ",\n";
  text += "  \"program\": {\"name\": " + Quoted(kProductName) + ", \"version\": " + Quoted(VersionText()) + "},\n";
  // Without a picture size the whole "picture" object is left out, rather than written with null
  // fields.
  if (record.pictureBytes)
    text += "  \"picture\": {\"size_bytes\": " + std::to_string(*record.pictureBytes) +
            ", \"sha256\": " + Quoted(record.pictureSha256) + "},\n";
  text += Video(record);
  text += "  \"grid\": {\"columns\": " + std::to_string(record.columns) + ", \"rows\": " + std::to_string(record.rows) +
          "},\n";
  text += "  \"cell\": {\"width\": " + std::to_string(record.cellWidth) +
          ", \"height\": " + std::to_string(record.cellHeight) + "},\n";
  text += "  \"cells\": [";
  // The comma goes before each cell but the first, so none trails after the last, which JSON
  // forbids. With no cells the list closes at once as "[]".
  for (size_t i = 0; i < record.cells.size(); ++i) text += (i ? ",\n    " : "\n    ") + Cell(record.cells[i]);
  text += record.cells.empty() ? "]\n" : "\n  ]\n";
  return text + "}\n";
}

}  // namespace stillreel

/*
 * Turns the layout of a video's preview tiles into the text and bytes that players and tools read:
 * a WebVTT track, an HLS image playlist, a BIF archive and a JSON record. Nothing is written to
 * disk here; each builder returns its result to the caller. A cue's position in the list is also
 * its tile number, and PlaceOfTile and SheetPath turn that number into a sheet and a spot on it,
 * so cues must be passed in tile order for the outputs to agree.
 */
#include "previews/previews_files.h"

#include <cstdio>
#include <algorithm>
#include <limits>

#include "version.h"

namespace stillreel {
namespace {

// Marks the entry that closes the BIF index. Its offset is the end of the last JPEG, so every
// picture's size is the next entry's offset less its own.
constexpr uint32_t kBifLastTimestamp = 0xffffffff;
constexpr size_t kBifHeaderBytes = 64;
constexpr unsigned char kBifMagic[] = {0x89, 0x42, 0x49, 0x46, 0x0D, 0x0A, 0x1A, 0x0A};

// Seconds with three decimals: 10000 gives "10.000".
std::string SecondsText(int64_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(milliseconds / 1000),
                static_cast<long long>(milliseconds % 1000));
  return text;
}

// Microseconds as milliseconds with three decimals: 33366 gives "33.366".
std::string MillisecondsText(int64_t microseconds) {
  // The sign is printed apart from the number because -500 / 1000 is 0 and would lose it: -500
  // gives "-0.500". Negating as unsigned also holds for the lowest int64_t, whose positive value
  // does not fit the signed type.
  const bool negative = microseconds < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(microseconds) : static_cast<uint64_t>(microseconds);
  char text[40];
  std::snprintf(text, sizeof text, "%s%llu.%03llu", negative ? "-" : "", static_cast<unsigned long long>(magnitude / 1000),
                static_cast<unsigned long long>(magnitude % 1000));
  return text;
}

void AppendLittleEndian(std::string& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

bool IsPlainUrlByte(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
}

// How many continuation bytes follow a lead byte; nothing for a byte that
// leads nothing.
std::optional<size_t> ContinuationCount(unsigned char lead) {
  if (lead < 0x80) return 0;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they count as leading nothing, as
  // do bytes above 0xF4.
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return std::nullopt;
}

// Code points from these lead bytes need their second byte in a narrower
// range: no overlong forms, no surrogates, nothing past U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second) {
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second <= 0x8F;
  return true;
}

// A path that is not well-formed UTF-8 is written percent-encoded.
bool IsUtf8Text(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::optional<size_t> extra = ContinuationCount(lead);
    // A sequence cut off by the end of the text fails here, before its missing bytes are read: a
    // two-byte lead at index 2 of 3 bytes gives 2 + 1 >= 3.
    if (!extra || i + *extra >= bytes.size()) return false;
    for (size_t k = 1; k <= *extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80 || (k == 1 && !SecondByteFits(lead, next))) return false;
    }
    i += *extra + 1;
  }
  return true;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Plain char may be signed; without the cast a UTF-8 byte of 0x80 or more could be negative
    // and be escaped as a control character. Such bytes pass unchanged, which is why VideoJson
    // checks its paths with IsUtf8Text first.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string VersionText() {
  const std::string line = ProductLine();
  // The last " v" is taken, so one inside the name does no harm; a line without any is returned
  // whole.
  const size_t at = line.rfind(" v");
  return at == std::string::npos ? line : line.substr(at + 2);
}

std::string TileUrl(const PreviewsShape& shape, int64_t tile) {
  const TilePlace place = PlaceOfTile(shape, tile);
  // The fragment is joined on after the encoding, as UrlPathOf would turn its "#", "=" and commas
  // into percent codes.
  return UrlPathOf(SheetPath(shape, place.sheet)) + "#xywh=" + std::to_string(place.x) + "," +
         std::to_string(place.y) + "," + std::to_string(shape.tileWidth) + "," + std::to_string(shape.tileHeight);
}

std::string VideoJson(const PreviewsRecord& record) {
  const bool utf8 = IsUtf8Text(record.videoPath);
  std::string text = "  \"video\": {\n";
  text += "    \"path\": " + Quoted(utf8 ? record.videoPath : UrlPathOf(record.videoPath)) + ",\n";
  // Tells a reader whether to percent-decode the path. Without it a plain path that contains "%20"
  // could not be told from an encoded one.
  text += std::string("    \"path_encoding\": \"") + (utf8 ? "utf-8" : "percent") + "\",\n";
  if (!record.videoAbsolutePath.empty()) {
    const bool absoluteUtf8 = IsUtf8Text(record.videoAbsolutePath);
    const std::string& absolute = record.videoAbsolutePath;
    text += "    \"absolute_path\": " + Quoted(absoluteUtf8 ? absolute : UrlPathOf(absolute)) + ",\n";
    text += std::string("    \"absolute_path_encoding\": \"") + (absoluteUtf8 ? "utf-8" : "percent") + "\",\n";
  }
  text += "    \"size_bytes\": " + std::to_string(record.videoBytes) + ",\n";
  if (!record.videoModified.empty()) text += "    \"modified\": " + Quoted(record.videoModified) + ",\n";
  text += "    \"container\": " + Quoted(record.container) + ",\n";
  text += "    \"codec\": " + Quoted(record.codec) + ",\n";
  text += "    \"width\": " + std::to_string(record.width) + ",\n";
  text += "    \"height\": " + std::to_string(record.height) + ",\n";
  text += "    \"duration_ms\": " + MillisecondsText(record.durationMicroseconds) + "\n";
  return text + "  },\n";
}

std::string FilesJson(const PreviewsRecord& record) {
  // A file that was not made keeps its key, with null as the value.
  auto named = [](bool made, const char* name) { return made ? Quoted(name) : std::string("null"); };
  std::string text = "  \"files\": {\n";
  text += "    \"vtt\": " + named(record.vtt, kPreviewsVttName) + ",\n";
  text += "    \"hls\": " + named(record.playlist, kPreviewsPlaylistName) + ",\n";
  text += "    \"bif\": " + named(record.bif, kPreviewsBifName) + ",\n";
  text += "    \"sheets\": [";
  for (int64_t s = 0; s < record.sheets; ++s) text += (s ? ", " : "") + Quoted(SheetPath(record.shape, s));
  return text + "]\n  },\n";
}

std::string TileJson(const PreviewsRecord& record, size_t i) {
  const PreviewCue& cue = record.cues[i];
  // There may be fewer tile records than cues; a cue without one is still listed, with a default
  // record in its place.
  const PreviewTileRecord tile = i < record.tiles.size() ? record.tiles[i] : PreviewTileRecord{};
  const TilePlace place = PlaceOfTile(record.shape, static_cast<int64_t>(i));
  const std::string index = tile.frameIndex ? std::to_string(*tile.frameIndex) : "null";
  return "{\"cue_start_ms\": " + std::to_string(cue.startMs) + ", \"cue_end_ms\": " + std::to_string(cue.endMs) +
         ", \"frame_index\": " + index + ", \"time_ms\": " + MillisecondsText(tile.timeMicroseconds) +
         ", \"sheet\": " + std::to_string(place.sheet) + ", \"x\": " + std::to_string(place.x) +
         ", \"y\": " + std::to_string(place.y) + "}";
}

}  // namespace

std::string CueTimeText(int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  char text[48];
  // Hours are not wrapped and may grow past two digits. 3723004 gives "01:02:03.004".
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(milliseconds / 3600000),
                static_cast<long long>(milliseconds / 60000 % 60), static_cast<long long>(milliseconds / 1000 % 60),
                static_cast<long long>(milliseconds % 1000));
  return text;
}

std::string UrlPathOf(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // The slash stays, so folders remain path segments, while "%" itself is encoded, so decoding
    // gives back the exact bytes. A space becomes "%20".
    if (IsPlainUrlByte(byte)) {
      out += c;
      continue;
    }
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

std::string PreviewsVtt(const PreviewsShape& shape, const std::vector<PreviewCue>& cues) {
  std::string text = "WEBVTT\n";
  for (size_t i = 0; i < cues.size(); ++i)
    text += "\n" + CueTimeText(cues[i].startMs) + " --> " + CueTimeText(cues[i].endMs) + "\n" +
            TileUrl(shape, static_cast<int64_t>(i)) + "\n";
  return text;
}

std::string PreviewsPlaylist(const PreviewsShape& shape, const std::vector<PreviewCue>& cues) {
  const int64_t perSheet = shape.TilesPerSheet();
  const int64_t sheets = SheetCount(shape, static_cast<int64_t>(cues.size()));
  std::vector<int64_t> lengths;
  int64_t longest = 0;
  for (int64_t s = 0; s < sheets; ++s) {
    const size_t first = static_cast<size_t>(s * perSheet);
    // The last sheet may be only partly filled, so its end is capped by the cue count. With 25
    // tiles a sheet and 60 cues, sheet 2 runs from cue 50 to cue min(75, 60) - 1 = 59.
    const size_t last = static_cast<size_t>(std::min<int64_t>((s + 1) * perSheet, static_cast<int64_t>(cues.size())) - 1);
    lengths.push_back(cues[last].endMs - cues[first].startMs);
    longest = std::max(longest, lengths.back());
  }
  std::string text = "#EXTM3U\n";
  // Rounded up to whole seconds so that no sheet lasts longer than the target: 250001 ms gives
  // 251, 250000 gives 250.
  text += "#EXT-X-TARGETDURATION:" + std::to_string((longest + 999) / 1000) + "\n";
  text += "#EXT-X-VERSION:7\n";
  text += "#EXT-X-MEDIA-SEQUENCE:0\n";
  text += "#EXT-X-PLAYLIST-TYPE:VOD\n";
  text += "#EXT-X-IMAGES-ONLY\n";
  // Describes the full grid and is repeated unchanged for each sheet, a partly filled last one
  // too; that sheet's shorter time shows in its EXTINF.
  const std::string tiles = "#EXT-X-TILES:RESOLUTION=" + std::to_string(shape.tileWidth) + "x" +
                            std::to_string(shape.tileHeight) + ",LAYOUT=" + std::to_string(shape.columns) + "x" +
                            std::to_string(shape.rows) + ",DURATION=" + SecondsText(shape.intervalMs) + "\n";
  for (int64_t s = 0; s < sheets; ++s) {
    text += "#EXTINF:" + SecondsText(lengths[static_cast<size_t>(s)]) + ",\n";
    text += tiles;
    text += UrlPathOf(SheetPath(shape, s)) + "\n";
  }
  return text + "#EXT-X-ENDLIST\n";
}

// Returns nothing when the interval is not positive or when the interval, the count or an offset
// does not fit the format's 32-bit fields.
std::optional<std::string> PreviewsBif(int64_t intervalMs, const std::vector<std::string>& jpegs) {
  constexpr uint64_t kLargest = std::numeric_limits<uint32_t>::max();
  if (intervalMs <= 0 || static_cast<uint64_t>(intervalMs) > kLargest || jpegs.size() >= kLargest) return std::nullopt;
  // Offsets count from the start of the file, past the header and an index of 8 bytes an entry,
  // closing entry included. Two JPEGs of 100 and 50 bytes start at 64 + 8 * 3 = 88 and 188, and
  // the closing offset is 238.
  uint64_t offset = kBifHeaderBytes + 8 * (jpegs.size() + 1);
  std::string bytes(reinterpret_cast<const char*>(kBifMagic), sizeof kBifMagic);
  AppendLittleEndian(bytes, 0);  // version
  AppendLittleEndian(bytes, static_cast<uint32_t>(jpegs.size()));
  AppendLittleEndian(bytes, static_cast<uint32_t>(intervalMs));
  // The fields so far take 20 bytes; zeros fill the rest, so the index starts exactly at byte 64.
  bytes.append(kBifHeaderBytes - bytes.size(), '\0');
  for (size_t i = 0; i < jpegs.size(); ++i) {
    // The timestamp is the picture's number, counted in units of the interval stored in the
    // header.
    AppendLittleEndian(bytes, static_cast<uint32_t>(i));
    AppendLittleEndian(bytes, static_cast<uint32_t>(offset));
    offset += jpegs[i].size();
    // The sum is kept in 64 bits and checked before the next entry narrows it. A first offset
    // already too large is caught here as well, since adding a size only raises it.
    if (offset > kLargest) return std::nullopt;
  }
  AppendLittleEndian(bytes, kBifLastTimestamp);
  AppendLittleEndian(bytes, static_cast<uint32_t>(offset));
  for (const std::string& jpeg : jpegs) bytes += jpeg;
  return bytes;
}

std::string PreviewsRecordJson(const PreviewsRecord& record) {
  std::string text = "{\n";
  text += std::string("  \"format\": \"") + kPreviewsRecordFormatName + "\",\n";
  text += "  \"format_version\": " + std::to_string(kPreviewsRecordFormatVersion) + ",\n";
  text += "  \"program\": {\"name\": " + Quoted(kProductName) + ", \"version\": " + Quoted(VersionText()) + "},\n";
  // VideoJson and FilesJson end with a comma and a newline, so another member has to follow each
  // of them.
  text += VideoJson(record);
  text += "  \"interval_ms\": " + std::to_string(record.shape.intervalMs) + ",\n";
  text += "  \"tile\": {\"width\": " + std::to_string(record.shape.tileWidth) +
          ", \"height\": " + std::to_string(record.shape.tileHeight) + "},\n";
  text += "  \"layout\": {\"columns\": " + std::to_string(record.shape.columns) +
          ", \"rows\": " + std::to_string(record.shape.rows) + "},\n";
  text += FilesJson(record);
  text += "  \"tiles\": [";
  // The comma goes before each tile but the first, so none trails the last; with no cues the list
  // closes on the same line as "[]".
  for (size_t i = 0; i < record.cues.size(); ++i) text += (i ? ",\n    " : "\n    ") + TileJson(record, i);
  text += record.cues.empty() ? "]\n" : "\n  ]\n";
  return text + "}\n";
}

}  // namespace stillreel

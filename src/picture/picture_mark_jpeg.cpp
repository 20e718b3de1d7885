// The mark's texts in a JPEG file: comment (COM) segments placed right after
// the start of image and the JFIF APP0 segment, which must come first.
#include <cstdint>

#include "picture/picture_mark_containers.h"

namespace stillreel {
namespace {

constexpr unsigned char kMarkerLead = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kComment = 0xFE;
constexpr unsigned char kApp0 = 0xE0;
constexpr unsigned char kTem = 0x01;
constexpr unsigned char kRestartFirst = 0xD0, kRestartLast = 0xD7;
constexpr size_t kSegmentLengthBytes = 2;
constexpr size_t kLargestSegmentLength = 0xFFFF;  // the length counts its own two bytes
constexpr size_t kLargestPayload = kLargestSegmentLength - kSegmentLengthBytes;

unsigned char At(std::string_view bytes, size_t at) { return static_cast<unsigned char>(bytes[at]); }

struct Segment {
  unsigned char marker = 0;
  size_t start = 0;         // at the 0xFF
  size_t payloadStart = 0;  // after the length
  size_t end = 0;           // one past the segment
};

// The segment at `at`, or nothing at the scan, the end of image or a fault.
std::optional<Segment> SegmentAt(std::string_view bytes, size_t at) {
  while (at + 1 < bytes.size() && At(bytes, at) == kMarkerLead && At(bytes, at + 1) == kMarkerLead) ++at;  // fill
  if (at + 1 >= bytes.size() || At(bytes, at) != kMarkerLead) return std::nullopt;
  Segment segment{At(bytes, at + 1), at, at + 2, at + 2};
  if (segment.marker == kStartOfScan || segment.marker == kEndOfImage) return std::nullopt;
  if (segment.marker == kTem || (segment.marker >= kRestartFirst && segment.marker <= kRestartLast)) return segment;
  if (at + 2 + kSegmentLengthBytes > bytes.size()) return std::nullopt;
  const size_t length = size_t{At(bytes, at + 2)} << 8 | At(bytes, at + 3);
  if (length < kSegmentLengthBytes || at + 2 + length > bytes.size()) return std::nullopt;
  segment.payloadStart = at + 2 + kSegmentLengthBytes;
  segment.end = at + 2 + length;
  return segment;
}

void AppendComment(std::string& out, std::string_view payload) {
  const size_t length = payload.size() + kSegmentLengthBytes;
  out.push_back(static_cast<char>(kMarkerLead));
  out.push_back(static_cast<char>(kComment));
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length & 0xFF));
  out.append(payload);
}

// One text as comments: "keyword\0" and as much of the text as a segment holds,
// as many times as it takes (one comment for an empty text).
void AppendText(std::string& out, const NamedText& named) {
  const std::string head = named.keyword + '\0';
  const size_t room = kLargestPayload - head.size();
  size_t at = 0;
  do {
    const std::string_view piece = std::string_view(named.text).substr(at, room);
    AppendComment(out, head + std::string(piece));
    at += piece.size();
  } while (at < named.text.size());
}

// A whole picture: the segments run to the scan, and the end of image closes the file.
bool IsWhole(std::string_view bytes, size_t afterSegments) {
  const size_t at = afterSegments;
  const bool scan = at + 1 < bytes.size() && At(bytes, at) == kMarkerLead && At(bytes, at + 1) == kStartOfScan;
  return scan && bytes.size() >= 4 && At(bytes, bytes.size() - 2) == kMarkerLead &&
         At(bytes, bytes.size() - 1) == kEndOfImage;
}

}  // namespace

bool IsJpeg(std::string_view bytes) {
  return bytes.size() >= 2 && At(bytes, 0) == kMarkerLead && At(bytes, 1) == kStartOfImage;
}

std::optional<std::string> PutTextsInJpeg(std::string_view bytes, const std::vector<NamedText>& texts) {
  if (!IsJpeg(bytes)) return std::nullopt;
  size_t insertAt = 2;
  if (const auto first = SegmentAt(bytes, insertAt); first && first->marker == kApp0) insertAt = first->end;
  std::string out(bytes.substr(0, insertAt));
  for (const NamedText& named : texts) AppendText(out, named);
  out.append(bytes.substr(insertAt));
  return out;
}

std::optional<std::vector<NamedText>> TextsOfJpeg(std::string_view bytes) {
  if (!IsJpeg(bytes)) return std::nullopt;
  std::vector<NamedText> texts;
  size_t after = 2;
  for (auto segment = SegmentAt(bytes, 2); segment; segment = SegmentAt(bytes, segment->end)) {
    after = segment->end;
    if (segment->marker != kComment) continue;
    const std::string_view payload = bytes.substr(segment->payloadStart, segment->end - segment->payloadStart);
    const size_t zero = payload.find('\0');
    if (zero == std::string_view::npos) continue;
    std::string keyword(payload.substr(0, zero));
    const std::string_view text = payload.substr(zero + 1);
    if (!texts.empty() && texts.back().keyword == keyword)
      texts.back().text.append(text);  // the next piece of a long text
    else
      texts.push_back({std::move(keyword), std::string(text)});
  }
  while (after + 1 < bytes.size() && At(bytes, after) == kMarkerLead && At(bytes, after + 1) == kMarkerLead) ++after;
  if (!IsWhole(bytes, after)) return std::nullopt;
  return texts;
}

}  // namespace stillreel

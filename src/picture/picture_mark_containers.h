#pragma once
// Where each picture format keeps the mark's texts: named texts, each a
// keyword and its bytes, put in and read back in order. A text longer than
// one segment of the format is split by the writer and joined by the reader.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stillreel {

struct NamedText {
  std::string keyword;
  std::string text;
};

// JPEG: COM segments ("keyword", a zero byte, the text) after the JFIF header.
bool IsJpeg(std::string_view bytes);
std::optional<std::string> PutTextsInJpeg(std::string_view bytes, const std::vector<NamedText>& texts);
std::optional<std::vector<NamedText>> TextsOfJpeg(std::string_view bytes);

// PNG: uncompressed iTXt chunks after IHDR.
bool IsPng(std::string_view bytes);
std::optional<std::string> PutTextsInPng(std::string_view bytes, const std::vector<NamedText>& texts);
std::optional<std::vector<NamedText>> TextsOfPng(std::string_view bytes);

// WebP: one chunk of our own in the RIFF container, after the picture.
bool IsWebp(std::string_view bytes);
std::optional<std::string> PutTextsInWebp(std::string_view bytes, const std::vector<NamedText>& texts);
std::optional<std::vector<NamedText>> TextsOfWebp(std::string_view bytes);

}  // namespace stillreel

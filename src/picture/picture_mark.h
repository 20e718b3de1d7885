#pragma once
// The mark of our own pictures: every picture the program writes carries a
// short text naming the program and the mark's format version, and the
// picture's record when one is made, inside the picture file itself (a JPEG
// comment segment, a PNG text chunk, a chunk of our own in a WebP file). The
// record inside the picture is the one that counts: it is replaced together
// with the picture, in one rename.
// Pictures without the mark (made by another program, or by versions before
// the mark) are not ours.
//
// Each picture format has one entry in the table of containers
// (picture_mark_containers.h); the texts go into the encoder's finished
// bytes, so a format whose writer cannot carry text (Qt's WebP writer drops
// it) takes them all the same.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stillreel {

inline constexpr int kPictureMarkVersion = 1;

enum class MarkedFormat { Jpeg, Png, Webp };

struct PictureMark {
  std::string program;         // "Stillreel"
  std::string programVersion;  // "1.10"
  int version = 0;             // the mark's format version
  std::string record;          // the record's JSON text; empty when none was made
};

// The encoded picture with the mark, and the record when it is not empty,
// put in; nothing when the bytes are not a picture of that format.
std::optional<std::string> WithPictureMark(std::string_view encoded, MarkedFormat format, std::string_view record);

// Is this picture ours, and what does it show: the mark of a picture in any
// format of the table, or nothing when it carries none (or is cut short
// anywhere: only a whole picture counts).
std::optional<PictureMark> ReadPictureMark(std::string_view bytes);

// The same for a file; nothing when it is no regular file or cannot be read.
// A FIFO or a device is never opened for reading.
std::optional<PictureMark> ReadPictureMarkOfFile(const std::string& path);

// What a record beside a picture names the picture by.
struct PictureIdentity {
  int64_t bytes = 0;
  std::string sha256;  // lower-case hexadecimal
  bool operator==(const PictureIdentity&) const = default;
};
PictureIdentity IdentityOfPicture(std::string_view bytes);

// Whether the record beside a picture (`<picture>.json`) names that picture:
// the size and SHA-256 it gives are those of the picture's bytes. A record
// from another run, or a picture or record missing, gives false.
bool RecordBesideBelongsTo(const std::string& picturePath, const std::string& recordPath);

// The whole file's bytes, when it is a regular file that can be read.
std::optional<std::string> ReadRegularFile(const std::string& path);

}  // namespace stillreel

/*
 * Keeps the program's texts in one compile-time table and fills in their markers. The table is
 * indexed directly by MessageId, so its order must follow the enum, which the static_asserts check
 * at build time. FillText looks up an entry and copies its text from left to right, putting the
 * file, the reason and the numbered values where their markers stand. The table never changes, so
 * lookups need no lock and what they return stays valid for the whole run.
 */
#include "common/message_catalogue.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "version.h"

namespace stillreel {
namespace {

using enum MessageIcon;
using Id = MessageId;

constexpr const char* kProduct = kProductName;
constexpr const char* kError = "Error";
// The title of the SaveFailed box alone, in the language of that box's text.
constexpr const char* kSaveTitle = "错误";
// Stands in the title column of entries that are parts of something larger: captions, button
// labels, reasons and batch lines. ShowError in job_error.cpp passes an entry's title on as it is,
// unless a batch line is being told.
constexpr const char* kPiece = "";

// One line per text, in the order of MessageId, however long the text: a
// change of a text is an edit of its line.
// clang-format off
constexpr std::array kCatalogue = std::to_array<CatalogueEntry>({
    {Id::AlreadyRunning, "another copy of this program is already running.", kProduct, Warning},
    {Id::InvalidCommand, "错误的指令。", kProduct, Warning},
    {Id::NoVideoNamed, "No video was named: once an option is given, only /i names the video.\nName it with /i VIDEO, or give the video's path alone, without options.", kProduct, Warning},
    {Id::MissingFrameServer, "error: AviSynth 2.5.7 not installed", kError, Warning},
    {Id::NoPrivateFolder, "No private folder for the frame-server script: {reason}", kError, Error},
    {Id::PathNotQuotable, "This video cannot be opened: its path holds a double quote or a line break, which the frame-server script cannot take.\nFile: {file}", kError, Error},
    {Id::ScriptNotWritten, "The frame-server script for this video could not be written.\nFile: {file}", kError, Error},
    {Id::RefusedOptionValue, "The value \"{1}\" of /{2} is refused: {3}. Expected {4}.", kProduct, Warning},
    {Id::UnableToOpenFile, "Unable to open file:\n{file}", kProduct, Error},
    {Id::UnableToReadFileInfo, "Unable to read AVI file info from:\n{file}", kProduct, Error},
    {Id::NoVideoStream, "The file has no video stream:\n{file}", kProduct, Information},
    {Id::NoDecoder, "没有合适这个视频的解码器!", kProduct, Information},
    {Id::FrameFailure, "There was an error writing the AVI to the screen.", kError, Error},
    {Id::TooFewColours, "Error! DIB was less than 16 colors. Please try again with a higher-resolution avi.", kError, Error},
    {Id::OutputOverwritesVideo, "The output picture would overwrite the video itself:\r\n{file}\r\nChoose another output path.", kError, Error},
    {Id::OutputNotPlainFile, "The output path names something that is not a plain file:\r\n{file}", kError, Error},
    {Id::ForeignPicture, "A file that Stillreel did not make is already at the picture's path:\r\n{file}\r\nIt was left as it is. To replace it, give that path with /o.", kError, Error},
    {Id::ForeignPictureInBatch, "the picture was not made: a file that Stillreel did not make is already at its picture's path {file}; it was left as it is (--overwrite replaces it)", kError, Error},
    {Id::ForeignPictureInWindow, "A file that Stillreel did not make is already at the picture's path:\n{file}\nReplace it with the picture, save the picture under another name, or cancel and leave it?", kError, Warning},
    {Id::ForeignRecord, "A file that Stillreel did not make is already at the path of the picture's record:\r\n{file}\r\nIt was left as it is. To replace it, give the picture's path with /o.", kError, Error},
    {Id::ForeignRecordInBatch, "the picture was not made: a file that Stillreel did not make is already at its record's path {file}; it was left as it is (--overwrite replaces it)", kError, Error},
    {Id::ForeignRecordInWindow, "A file that Stillreel did not make is already at the path of the picture's record:\n{file}\nReplace it with the record, save the picture under another name, or cancel and leave it?", kError, Warning},
    {Id::StillTooLarge, "A picture of {1} pixels is larger than Stillreel can make ({2}).", kError, Error},
    {Id::SheetTooManyCells, "A contact sheet of {1} cells has more than {2} cells.", kError, Error},
    {Id::SheetTooLarge, "A contact sheet of {1} cells of {2} pixels would be {3} pixels, larger than Stillreel can make ({4}).", kError, Error},
    {Id::SheetImpossible, "A contact sheet of {1} cells of {2} pixels would be {3} pixels, which no picture can be.", kError, Error},
    {Id::WebpTooLarge, "A WebP picture of {1} pixels cannot be made: WebP holds at most {2} pixels a side. Choose JPEG or PNG (Format=jpeg or png, --format jpeg or png), which hold it, or fewer or smaller cells.", kError, Error},
    {Id::RecordTimesMismatch, "The recorded times do not match the grid: {1} times for {2} cells", kError, Error},
    {Id::RecordNotWritten, "The record of the picture could not be written:\n{file}\n{reason}", kError, Error},
    {Id::SaveFailed, "在保存图片的过程中发生错误:\r\n\r\n错误号:  {1}\r\n错误描述:  {2}\r\n{reason}", kSaveTitle, Information},
    {Id::FramesTooLarge, "The frames of this video are too large to decode:\n{file}\n{reason}", kError, Error},
    {Id::PictureLimits, "at most {1} pixels a side and {2} million pixels in all", kPiece, Information},
    {Id::LengthNotMeasured, "the video's length could not be measured", kPiece, Information},
    {Id::StillOutsideVideo, "File: {file}\nThe video is {1} long; the still was asked for at {2}.", kPiece, Information},
    {Id::NoPictureToSave, "There is no picture to save.", kPiece, Information},
    {Id::UnknownPictureFormat, "The picture format \"{1}\" is not known.", kPiece, Information},
    {Id::FileNotWritten, "The file {file} could not be written: {reason}", kPiece, Information},
    {Id::FolderNotWritable, "The folder {file} cannot be written; choose a video in a folder you can write to, or give /o.", kPiece, Information},
    {Id::ThumbnailOfScript, "frame-server scripts are not opened", kPiece, Information},
    {Id::ThumbnailNotAVideo, "the file cannot be read as a video", kPiece, Information},
    {Id::ThumbnailFrameFailure, "a frame cannot be decoded", kPiece, Information},
    {Id::ThumbnailNotEncoded, "the picture cannot be encoded", kPiece, Information},
    {Id::ThumbnailNotWritten, "the picture cannot be written: {reason}", kPiece, Information},
    {Id::WindowClosedFirst, "the running window closed before it made the picture.", kProduct, Warning},
    {Id::DropNotVideo, "Not a video, so not taken:{1}", kProduct, Warning},
    {Id::DropsNotVideos, "Not videos, so not taken:{1}", kProduct, Warning},
    {Id::PreferencesNotSaved, "The preferences could not be saved.\nFile: {file}\nReason: {reason}", kError, Error},
    {Id::PreviewsFailed, "{file}: {reason}", kProduct, Error},
    {Id::PreviewsFolderShared, "{file}: its previews folder would be that of {1}", kProduct, Error},
    {Id::ShotsNotFound, "the shots could not be found, so the cells are evenly spaced: {reason}", kPiece, Information},
    {Id::StandardOutputInWindow, "/o - writes the picture to standard output, which only a run without a window has: add --headless.", kProduct, Warning},
    {Id::StandardOutputClosed, "Standard output is closed: there is nowhere to write the picture.", kError, Error},
    {Id::StandardOutputIsTerminal, "Standard output is a terminal, which cannot show a picture: send it to a file or a pipe.", kError, Error},
    {Id::NoRecordBesideStandardOutput, "no record is written beside a picture on standard output; the one inside the picture is all there is", kPiece, Information},
    {Id::OutputFolderNotWritable, "the output folder cannot be written", kPiece, Information},
    {Id::OutputSubfolderNotMade, "the folder {file} could not be made: {reason}", kPiece, Information},
    {Id::SaveFailedLine, "the picture could not be saved: {2}", kPiece, Information},
    {Id::NoDecoderLine, "no decoder for this video", kPiece, Information},
    {Id::FolderNotRead, "the folder could not be read: {reason}", kPiece, Information},
    {Id::FolderNotExamined, "the folder could not be looked at: {reason}", kPiece, Information},
    {Id::FileNotExamined, "the file could not be looked at: {reason}", kPiece, Information},
    {Id::PathNotExamined, "the path could not be looked at: {reason}", kPiece, Information},
    {Id::PathNotVideoOrFolder, "the path was not taken: it is neither a video file nor a folder", kPiece, Information},
    {Id::PictureShared, "the picture was not made: {file} would also be written for {1}", kPiece, Information},
    {Id::CopySaidOtherwise, "the picture was not made: {reason}", kPiece, Information},
    {Id::CopyNotStarted, "the picture was not made: the copy of the program that makes it could not be started", kPiece, Information},
    {Id::CopyEndedBySignal, "the picture was not made: its copy of the program ended by signal {1} ({2})", kPiece, Information},
    {Id::CopyEndedWithStatus, "the picture was not made: its copy of the program ended with status {1} and said nothing", kPiece, Information},
    {Id::ListingClosed, "stillreel --batch: standard output can no longer be written, so the run stops", kPiece, Information},
    {Id::AboutBox, "{1}\r\n{2}\r\n{3}\r\n\r\nHome page:\r\n{4}", "About", Information},
    {Id::AboutEntry, "&About", kPiece, Information},
    {Id::SelectButton, "&Select", kPiece, Information},  // Alt+S; reads "Select"
    {Id::ExitButton, "E&xit", kPiece, Information},  // Alt+X; reads "Exit"
    {Id::InitializeCaption, "Please wait...Initialize.", kPiece, Information},
    {Id::CreateCaption, "Create thumbnails...", kPiece, Information},
    {Id::GrabberCaption, "Grabber...", kPiece, Information},
    {Id::SaveCaption, "Save picture...", kPiece, Information},
    {Id::CancelledCaption, "Cancelled.", kPiece, Information},
    {Id::ShotsCaption, "Finding shots...", kPiece, Information},
    {Id::FileNameHeading, "File name:\r\n", kPiece, Information},
    {Id::Unreported, "", kPiece, Information},
});
// clang-format on

constexpr bool InMessageIdOrder() {
  // Compares each entry's id with its own index. If two neighbouring lines were swapped, say ids 4
  // and 3 at indexes 3 and 4, the check would already fail at index 3. Being constexpr, it costs
  // nothing at run time.
  for (size_t i = 0; i < kCatalogue.size(); ++i)
    if (static_cast<size_t>(kCatalogue[i].id) != i) return false;
  return true;
}
// CatalogueEntryOf rests on this: it uses the id as an index without searching, so one misplaced
// line would make every lookup between the wrong places show another message's text.
static_assert(InMessageIdOrder(), "the catalogue lists every MessageId once, in order");
// The order check walks the entries, not the enum, so a table that ended too early would still
// pass it. Requiring Unreported at the end closes that gap, as long as it stays the last
// enumerator. A new id therefore goes before Unreported, in the enum and in the table alike.
static_assert(kCatalogue.back().id == Id::Unreported, "Unreported is the last MessageId");

// FillText compares the text with these markers and steps past them by their size, so the spelling
// here must match the table's exactly. A misspelt marker is shown to the user as plain text.
constexpr std::string_view kReasonMarker = "{reason}";
constexpr std::string_view kFileMarker = "{file}";

// The value a numbered marker ("{1}".."{9}") at the start of rest stands for.
const std::string* NumberedValue(std::string_view rest, const std::vector<std::string>& values) {
  // The length is tested first, which keeps the three reads inside the text. One digit from 1 to 9
  // is all a marker can hold: "{0}" fails on the digit, and "{10}" fails because its third
  // character is '0', not '}'.
  if (rest.size() < 3 || rest[0] != '{' || rest[1] < '1' || rest[1] > '9' || rest[2] != '}') return nullptr;
  // The number is a position in values, not an order of appearance: "{2}" reads values[1]. This
  // lets SaveFailed and its line form SaveFailedLine share one list: with {"5", "disk full"} the
  // box shows both values, while the line skips the first and says "the picture could not be
  // saved: disk full".
  const auto number = static_cast<size_t>(rest[1] - '1');
  // Null when the caller gave too few values; FillText then leaves the marker standing in the
  // text. The pointer leads into the caller's vector and is good only while that lives unchanged.
  return number < values.size() ? &values[number] : nullptr;
}

// Drops the line break that ends text, if any: a missing reason takes its line with it.
void DropLineBreak(std::string& text) {
  // The '\n' must go before the '\r', since "\r\n" ends in '\n'. Both kinds of line break in the
  // table, "\n" and "\r\n", are removed whole, and never more than one break.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
}

}  // namespace

// The index is not checked, so id must be a real enumerator, not a number cast to one.
const CatalogueEntry& CatalogueEntryOf(MessageId id) { return kCatalogue[static_cast<size_t>(id)]; }
const CatalogueEntry* CatalogueBegin() { return kCatalogue.data(); }
// One past the last entry, so the pair works as an ordinary half-open range that includes
// Unreported.
const CatalogueEntry* CatalogueEnd() { return kCatalogue.data() + kCatalogue.size(); }

// Gives the text with its markers unfilled, which suits captions and labels; a text with {file} or
// {1} in it needs FillText.
std::string CatalogueText(MessageId id) { return CatalogueEntryOf(id).text; }

// One pass over the text, so that a value holding braces stays as it is.
std::string FillText(MessageId id, const std::string& file, const std::string& reason,
                     const std::vector<std::string>& values) {
  const std::string_view text = CatalogueEntryOf(id).text;
  std::string filled;
  // Remembers whether the text had a place for the reason, so that the end of the function neither
  // loses the reason nor gives it twice.
  bool reasonPlaced = false;
  for (size_t at = 0; at < text.size();) {
    // The markers are tried only at the start of what is left, and each branch moves at forward by
    // at least one, so the loop ends.
    const std::string_view rest = text.substr(at);
    if (rest.starts_with(kFileMarker)) {
      // An empty file leaves its line empty but in place. FailureLine in job_error.cpp counts on
      // that: it passes "" for the video its line already names, and JoinedLines drops the empty
      // line.
      filled += file;
      at += kFileMarker.size();
    } else if (rest.starts_with(kReasonMarker)) {
      // Works on what has been filled so far, before the reason is added. RecordNotWritten ends in
      // "\n{file}\n{reason}": for "/v.json" without a reason the result ends at "/v.json", with no
      // blank line after it. Where the marker follows other words on its line, as in "could not be
      // written: {reason}", there is no break to drop and the words stay.
      if (reason.empty()) DropLineBreak(filled);
      filled += reason;
      reasonPlaced = true;
      at += kReasonMarker.size();
    } else if (const std::string* value = NumberedValue(rest, values)) {
      filled += *value;
      // The length of a numbered marker such as "{1}", whatever the length of the value put in its
      // place.
      at += 3;
    } else {
      // Copies one byte, including a brace that opens no known marker. Going by bytes cannot split
      // the Chinese texts wrongly: in UTF-8 no byte of a multi-byte character equals '{'.
      filled += text[at++];
    }
  }
  // A text without {reason} still tells it, on a line of its own: UnableToOpenFile for "/v.avi"
  // becomes "Unable to open file:", "/v.avi" and "No such file or directory" on three lines. An
  // empty reason adds nothing, not even the break.
  if (!reasonPlaced && !reason.empty()) filled += "\n" + reason;
  return filled;
}

}  // namespace stillreel

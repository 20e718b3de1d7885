#pragma once
// Every fixed text the program shows the user, in one table
// (message_catalogue.cpp): a message's text with its title and icon, and the
// pieces and captions that messages and the window are made of. Changing a
// text is an edit of its one line there.
//
// A text may hold fields, filled by FillText:
//   {file}    the file the message is about
//   {1}..{9}  values the caller gives, in order
//   {reason}  why, where it is known; when there is none the marker goes,
//             with the line break just before it. A message text without the
//             marker takes a known reason on a line of its own at its end.
#include <vector>
#include <string>

#include "common/messages.h"

namespace stillreel {

enum class MessageId {
  // Start-up and the window's preparation of a chosen video.
  AlreadyRunning,
  InvalidCommand,
  NoVideoNamed,
  MissingFrameServer,
  NoPrivateFolder,
  PathNotQuotable,
  ScriptNotWritten,
  RefusedOptionValue,
  // The grab job.
  UnableToOpenFile,
  UnableToReadFileInfo,
  NoVideoStream,
  NoDecoder,
  FrameFailure,
  TooFewColours,
  OutputOverwritesVideo,
  OutputNotPlainFile,
  ForeignPicture,
  ForeignPictureInBatch,
  ForeignPictureInWindow,
  ForeignRecord,
  ForeignRecordInBatch,
  ForeignRecordInWindow,
  StillTooLarge,
  SheetTooManyCells,
  SheetTooLarge,
  SheetImpossible,
  WebpTooLarge,
  RecordTimesMismatch,
  RecordNotWritten,
  SaveFailed,
  FramesTooLarge,
  // Pieces of the messages above.
  PictureLimits,
  LengthNotMeasured,
  StillOutsideVideo,
  NoPictureToSave,
  UnknownPictureFormat,
  FileNotWritten,
  FolderNotWritable,
  // The reasons of a file manager's thumbnail that could not be made.
  ThumbnailOfScript,
  ThumbnailNotAVideo,
  ThumbnailFrameFailure,
  ThumbnailNotEncoded,
  ThumbnailNotWritten,
  WindowClosedFirst,
  DropNotVideo,
  DropsNotVideos,
  PreferencesNotSaved,
  PreviewsFailed,
  PreviewsFolderShared,
  ShotsNotFound,
  // Standard output, and the lines of a batch run.
  StandardOutputInWindow,
  StandardOutputClosed,
  StandardOutputIsTerminal,
  NoRecordBesideStandardOutput,
  OutputFolderNotWritable,
  OutputSubfolderNotMade,
  SaveFailedLine,
  NoDecoderLine,
  FolderNotRead,
  FolderNotExamined,
  FileNotExamined,
  PathNotExamined,
  PathNotVideoOrFolder,
  PictureShared,
  CopySaidOtherwise,
  CopyNotStarted,
  CopyEndedBySignal,
  CopyEndedWithStatus,
  ListingClosed,
  // The About box and the window's words.
  AboutBox,
  AboutEntry,
  SelectButton,
  ExitButton,
  // Captions of the progress strip and the window.
  InitializeCaption,
  CreateCaption,
  GrabberCaption,
  SaveCaption,
  CancelledCaption,
  ShotsCaption,
  FileNameHeading,
  // A failure the user is not told of (a step of the video that fails
  // without a message of its own, a job asked to stop): no text.
  Unreported,
};

struct CatalogueEntry {
  MessageId id;
  const char* text;
  const char* title;  // "" for a piece or a caption
  MessageIcon icon;
};

// The entry of id; every MessageId has one.
const CatalogueEntry& CatalogueEntryOf(MessageId id);
// The whole table, in the order of MessageId.
const CatalogueEntry* CatalogueBegin();
const CatalogueEntry* CatalogueEnd();

// The text of id with its fields filled (see above).
std::string FillText(MessageId id, const std::string& file = "", const std::string& reason = "",
                     const std::vector<std::string>& values = {});
std::string CatalogueText(MessageId id);

}  // namespace stillreel

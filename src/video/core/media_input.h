#pragma once
// Opens a media file for reading through FFmpeg as a local file only, and as
// that one file only. Every path is handed to FFmpeg as a "file:" URL and the
// protocol whitelist is "file", so that no file name can reach a network
// protocol or "concat:"/"subfile:". The format whitelist leaves out the
// demuxers that read other files (an ffconcat list, an HLS or DASH playlist
// and the like, whatever the file's name), image names are not patterns,
// QuickTime references are not followed, and the context opens no URL but
// its own.
//
// Every read goes to the one open of the file (media_file.h), through an I/O
// context of the demuxer's own that reads the shared descriptor at a position
// of its own; the URL still names the file, for FFmpeg's probing by name and
// its messages.
#include <atomic>
#include <memory>
#include <string>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "video/core/media_file.h"

namespace stillreel {

// The URL FFmpeg is given for a path: "file:" followed by the path.
std::string LocalFileUrl(const std::string& path);

// The opened container over the shared file (header read, streams not yet
// probed), or null; on failure `error` names the failing call. While
// `interrupt` (when given) is set, every read of the file fails at once.
FormatContextPtr OpenMediaInput(const std::shared_ptr<const MediaFile>& file, std::string& error,
                                const std::atomic<bool>* interrupt = nullptr);
// The same on a file opened for it (MediaFile::Open): anything but a regular
// file (a folder, FIFO, device or socket) is refused before FFmpeg sees it.
FormatContextPtr OpenMediaInput(const std::string& path, std::string& error,
                                const std::atomic<bool>* interrupt = nullptr);

// Reads the streams' parameters (avformat_find_stream_info); false on failure.
// Only the streams the first-video choice may take are probed (the first
// video the header shows, and streams before it of a type not yet known):
// every other stream becomes a data stream of no codec whose packets are
// dropped. Once the header shows that video, and in any case after probing,
// the demuxer adds no more streams (StopAddingStreams).
bool ProbeStreams(AVFormatContext& format, std::string& error);

// A reading of the file of its own for a pass over one stream (a scan of its
// packets): opened and probed, every other stream set aside; null when a step
// fails or the file has no stream at streamIndex.
FormatContextPtr OpenOneStream(const std::shared_ptr<const MediaFile>& file, int streamIndex);

// From now on the demuxer adds no stream it meets (MPEG-TS adds one for
// every packet identifier its programs do not list): a reader of one stream
// the header declared needs none of them.
void StopAddingStreams(AVFormatContext& format);

// The bytes probing reads at most, set here whatever FFmpeg's default (the
// same 5 MB today): with no streams added beyond the header's video, a file
// of many streams costs within it what a file of one does.
inline constexpr int64_t kProbeBytes = 5'000'000;

// A video stream that holds a cover picture, not the video.
bool IsCoverPicture(const AVStream& stream);

// Silences FFmpeg's own log unless STILLREEL_FFMPEG_LOG is set; run once.
void QuietFfmpegLog();

}  // namespace stillreel

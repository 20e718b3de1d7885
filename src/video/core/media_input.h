#pragma once
// Opens a media file for reading through FFmpeg as a local file only. Every
// path is handed to FFmpeg as a "file:" URL and the protocol whitelist is
// "file", so that no file name (nor anything a file refers to, such as a
// playlist entry) can reach a network protocol or "concat:"/"subfile:".
#include <atomic>
#include <string>

#include "common/ffmpeg/ffmpeg_handles.h"

namespace stillreel {

// The URL FFmpeg is given for a path: "file:" followed by the path.
std::string LocalFileUrl(const std::string& path);

// The opened container (header read, streams not yet probed), or null; on
// failure `error` names the failing call. Anything but a regular file (a
// folder, FIFO, device or socket) is refused before FFmpeg sees it. While
// `interrupt` (when given) is set, every read of the file fails at once.
FormatContextPtr OpenMediaInput(const std::string& path, std::string& error,
                                const std::atomic<bool>* interrupt = nullptr);

// Reads the streams' parameters (avformat_find_stream_info); false on failure.
bool ProbeStreams(AVFormatContext& format, std::string& error);

// Silences FFmpeg's own log unless STILLREEL_FFMPEG_LOG is set; run once.
void QuietFfmpegLog();

}  // namespace stillreel

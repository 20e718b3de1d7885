#pragma once
// `stillreel --batch`: pictures of many videos in one command, each made by a
// copy of the program in a process of its own, several at a time. Runs before
// Qt and without the single-instance rule; always headless.
#include <string>
#include <vector>

namespace stillreel {

inline constexpr const char* kBatchFlag = "--batch";

// The hidden first argument of the copies a batch run starts: the arguments
// after it are VIDEO OUTPUT GRID SIZE POSITION QUALITY RECORD TIMES SKIPBLANK SHOTS
// FORMAT,
// each whole: RECORD is 1 to write the record beside the picture, else 0;
// TIMES is empty, or the cells' times from a record in microseconds after the
// first frame's start, joined with commas; SKIPBLANK is 1 to move blank cells;
// SHOTS is 1 to take a sheet's cells one to a shot;
// FORMAT is the saver's format text (".jpg", ".png", ".webp").
inline constexpr const char* kBatchItemFlag = "--batch-item";
inline constexpr size_t kBatchItemArgumentCount = 11;

// The arguments after "--batch". The exit status: 0 when every picture was
// saved or skipped as existing, 1 when any failed, 2 for a bad command line,
// 128 + the signal's number when stopped by SIGINT, SIGTERM or SIGHUP.
int RunBatch(const std::vector<std::string>& arguments);

}  // namespace stillreel

#pragma once
// One window for many videos. While a copy of the program shows its window, a
// later copy started with a video (a file manager's "Open with" on several
// files starts one copy per file) hands the video to that window instead of
// ending unheard, and the window queues it.
//
// The window listens on a path socket in the user's private folder
// (TempFolder: the user's own, mode 0700, so no other user can reach the
// socket; never the abstract namespace, which any user can reach), named after
// the program file like the single-instance lock. A later copy connects, sends
// one message and waits for one answer byte:
//
//   message: the input path's bytes, NUL, the output path's bytes, NUL
//            (an empty output path: the window derives it, as "Select" does)
//   answer:  kHandOffAccepted once the window has queued the video
//
// Both paths are absolute: the window does not share the later copy's
// working folder.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_fd.h"

namespace stillreel {

struct HandOff {
  std::string inputPath;
  std::string outputPath;  // "" when the output path was not given
  bool operator==(const HandOff&) const = default;
};

inline constexpr char kHandOffAccepted = 'A';
// Longer messages are refused: two paths of the platform's longest.
inline constexpr size_t kMaxHandOffMessage = 2 * 4096 + 2;
// Copies started together race the first one's listen: a later copy tries to
// connect for this long before it gives up.
inline constexpr std::chrono::milliseconds kHandOffConnectRetry{5000};

std::string EncodeHandOff(const HandOff& handOff);
// Nothing for a message that is not exactly two NUL-ended paths with a non-empty input path.
std::optional<HandOff> DecodeHandOff(std::string_view message);

// The paths made absolute against workingFolder (relative ones only; the bytes
// are kept, nothing is resolved further). An empty output path stays empty.
HandOff AbsoluteHandOff(const std::string& inputPath, const std::string& outputPath,
                        const std::string& workingFolder);

// The window's end: a listening path socket, removed again when the listener goes.
class HandOffListener {
 public:
  // Listens at path, replacing a socket file a copy that ended abruptly left
  // behind (only the copy holding the single-instance lock listens). Nothing
  // when the socket cannot be made, the path being too long for one included.
  static std::unique_ptr<HandOffListener> Listen(const std::string& path);
  // A bound, listening socket at path (Listen makes it).
  HandOffListener(UniqueFd fd, std::string path);
  ~HandOffListener();
  HandOffListener(const HandOffListener&) = delete;
  HandOffListener& operator=(const HandOffListener&) = delete;

  // Ready to read when a copy is waiting to be taken (non-blocking).
  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }

  // Takes every waiting copy: reads its message and answers it, in order of
  // arrival. A message that is malformed, too long, or not complete within a
  // short time, or a peer of another user, is dropped without an answer.
  std::vector<HandOff> TakeWaiting();

 private:
  UniqueFd fd_;
  std::string path_;
};

// The later copy's end: connects to the socket at path (trying again while
// nobody listens there yet, up to connectRetry), sends the hand-off and waits
// for the answer. True only when the window answered that it queued the video.
bool SendHandOff(const std::string& path, const HandOff& handOff, std::chrono::milliseconds connectRetry);

}  // namespace stillreel

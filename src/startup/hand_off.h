#pragma once
// One window for many videos. While a copy of the program shows its window, a
// later copy hands its request to that window instead of ending unheard: a
// video with the options it named (a file manager's "Open with" on several
// files starts one copy per file), or, with no video, only the wish to see
// the window (the menu entry). The window raises itself, queues the video,
// and tells the later copy how the job ended.
//
// The window listens on a path socket in the user's private folder
// (TempFolder: the user's own, mode 0700, so no other user can reach the
// socket; never the abstract namespace, which any user can reach), named after
// the program file like the single-instance lock. A later copy connects, sends
// one message, shuts its writing side and reads the answers:
//
//   message: "stillreel-hand-off", NUL, the version in decimal, NUL, then
//            fields "key=value", each ended by NUL, each key at most once:
//            input, output (absolute paths' bytes), grid, size, position,
//            quality (the options the later copy named, as it wrote them),
//            startup-id (its DESKTOP_STARTUP_ID), activation-token (its
//            XDG_ACTIVATION_TOKEN). No input: only raise the window.
//   answers: kHandOffAccepted once the window has taken the request; then
//            kHandOffFinished and one byte, the job's exit status, once the
//            job has ended (at once for a request with no video). A window
//            that goes before the job ends closes the connection instead.
//            A message of another version is answered with
//            kHandOffOtherVersion and the window's version in decimal.
//
// Paths are absolute: the window does not share the later copy's working
// folder. The version changes whenever the message or the answers do.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_fd.h"

namespace stillreel {

inline constexpr int kHandOffVersion = 2;
inline constexpr std::string_view kHandOffMagic = "stillreel-hand-off";

struct HandOff {
  std::string inputPath;   // "" : no video, only raise the window
  std::string outputPath;  // "" when the output path was not given
  // The options the later copy named; the window's own values for the rest.
  std::optional<std::string> grid;
  std::optional<std::string> cellSize;
  std::optional<int32_t> position;
  std::optional<uint8_t> quality;
  std::string startupId;        // DESKTOP_STARTUP_ID (X11), "" when none
  std::string activationToken;  // XDG_ACTIVATION_TOKEN (Wayland), "" when none
  bool operator==(const HandOff&) const = default;
};

inline constexpr char kHandOffAccepted = 'A';
inline constexpr char kHandOffFinished = 'S';
inline constexpr char kHandOffOtherVersion = 'V';
// Longer messages are refused: two paths of the platform's longest and room for the rest.
inline constexpr size_t kMaxHandOffMessage = 3 * 4096;
// Copies started together race the first one's listen: a later copy tries to
// connect for this long before it gives up.
inline constexpr std::chrono::milliseconds kHandOffConnectRetry{5000};

std::string EncodeHandOff(const HandOff& handOff);

// What the window makes of a message.
struct DecodedHandOff {
  std::optional<HandOff> handOff;     // a well-formed message of this version
  std::optional<int> otherVersion;    // a message of another version (-1: of none the window knows)
};
// Nothing in either field for a malformed message: a field without "=", an
// unknown or repeated key, a number that does not convert, a message too long.
DecodedHandOff DecodeHandOff(std::string_view message);

// The paths made absolute against workingFolder (relative ones only; the bytes
// are kept, nothing is resolved further). An empty path stays empty.
void MakeHandOffPathsAbsolute(HandOff& handOff, const std::string& workingFolder);

// The window's side of one accepted request: tells the later copy how its job
// ended. Dropped unsent, it closes the connection, which the later copy takes
// as the window gone before the job ended. An empty reply (a drop, a test)
// sends nothing.
class HandOffReply {
 public:
  HandOffReply() = default;
  explicit HandOffReply(UniqueFd connection) : connection_(std::move(connection)) {}
  void SendStatus(int status);
  bool Empty() const { return !connection_.valid(); }

 private:
  UniqueFd connection_;
};

struct ReceivedHandOff {
  HandOff request;
  HandOffReply reply;
};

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

  // Takes every waiting copy, in order of arrival: reads its message, answers
  // it as accepted and keeps the connection for the reply. A message of
  // another version is answered so and closed. A message that is malformed,
  // too long, or not complete within a short time, or a peer of another user,
  // is dropped without an answer.
  std::vector<ReceivedHandOff> TakeWaiting();

 private:
  UniqueFd fd_;
  std::string path_;
};

// How a later copy's request ended.
struct HandOffResult {
  enum class Kind {
    NoWindow,       // nobody listens: no window to hand the request to
    NotTaken,       // the window closed the connection without an answer
    OtherVersion,   // the window speaks another version (windowVersion)
    WindowGone,     // accepted, but the window went before the job ended
    Finished,       // the job ended with status
    Stopped,        // stopFd became readable while the job ran
  };
  Kind kind = Kind::NoWindow;
  int status = 0;
  int windowVersion = 0;
};

// The later copy's end: connects to the socket at path (trying again while
// nobody listens there yet, up to connectRetry), sends the request and waits
// for the window's answers, for as long as the job takes. stopFd, when not
// -1, is watched while it waits: once it is readable SendHandOff returns
// Stopped at once, so that the caller can end for the stop signal.
HandOffResult SendHandOff(const std::string& path, const HandOff& handOff, std::chrono::milliseconds connectRetry,
                          int stopFd = -1);

// The later copy: hands the request of the argument text (the options it
// names, DESKTOP_STARTUP_ID and XDG_ACTIVATION_TOKEN) to the running window
// at socketPath and returns the status to end with: the job's, 0 for a
// request with no video once the window is raised, 1 when the window went
// before the job ended, 3 with a line on standard error when there is no
// window to take it or the window is of another version.
int HandOverToRunningWindow(const std::string& arguments, const std::string& socketPath);

}  // namespace stillreel

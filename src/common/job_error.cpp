#include "common/job_error.h"

#include <optional>
#include <string_view>

#include "version.h"

namespace stillreel {
namespace {

std::optional<std::string> g_oneLineFor;  // the video a batch line names

// The texts whose words are not English say the same in their line form.
MessageId LineFormOf(MessageId id) {
  if (id == MessageId::SaveFailed) return MessageId::SaveFailedLine;
  if (id == MessageId::NoDecoder) return MessageId::NoDecoderLine;
  return id;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The text's lines joined with ": ", each without the full stop or colon that
// ended it, empty ones and the line naming the shown video left out.
std::string JoinedLines(std::string_view text, const std::string& shownPath) {
  std::string joined;
  const std::string fileLine = "File: " + shownPath;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trimmed(text.substr(start, end - start));
    if (line == "File:" || line == fileLine) line = {};
    while (!line.empty() && (line.back() == ':' || line.back() == '.')) line.remove_suffix(1);
    if (!line.empty()) joined += (joined.empty() ? "" : ": ") + std::string(line);
    start = end + 1;
  }
  return joined;
}

}  // namespace

std::string MessageText(const JobError& error) { return FillText(error.what, error.file, error.reason, error.values); }

std::string FailureLine(const JobError& error, const std::string& shownPath) {
  const MessageId what = LineFormOf(error.what);
  const std::string file = error.file == shownPath ? "" : error.file;
  // The window's hint after a failed save (choose another folder, give /o)
  // is no help to a line.
  const std::string reason = error.what == MessageId::SaveFailed ? "" : error.reason;
  std::string line = JoinedLines(FillText(what, file, "", error.values), shownPath);
  const std::string because = JoinedLines(reason, shownPath);
  if (!because.empty()) line += (line.empty() ? "" : ": ") + because;
  return line;
}

void ShowError(const JobError& error) {
  if (error.what == MessageId::Unreported) return;
  const CatalogueEntry& entry = CatalogueEntryOf(error.what);
  if (g_oneLineFor) {
    ShowMessage(FailureLine(error, *g_oneLineFor), kProductName, entry.icon);
    return;
  }
  ShowMessage(MessageText(error), entry.title, entry.icon);
}

void TellFailuresOnOneLine(const std::string& shownPath) { g_oneLineFor = shownPath; }

}  // namespace stillreel

#pragma once
// The one error value of the program: what failed (a text of the message
// catalogue), the file it concerns and the reason where one is known. The
// layers return it up to the job, or to start-up, which shows it; nothing
// below them shows a message of its own.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/message_catalogue.h"

namespace stillreel {

struct JobError {
  MessageId what = MessageId::Unreported;
  std::string file;    // as the user knows it: the video, not its frame-server script
  std::string reason;  // "No such file or directory"; "" when none is known
  std::vector<std::string> values;  // the text's numbered fields, in order
};

// The text the user reads: the catalogue's text with the file, the values and
// the reason (on a line of its own) filled in.
std::string MessageText(const JobError& error);

// The error as one line in English for a line that already names the video
// (shownPath): "what failed: reason". The file is left out when it is that
// video, the texts whose words are not English take their line form, and
// line breaks become ": ".
std::string FailureLine(const JobError& error, const std::string& shownPath);

// Shows the error through the message service with its catalogue title and
// icon; nothing for MessageId::Unreported. After TellFailuresOnOneLine (a
// batch run's copy, whose failure the batch line reports) it is shown as
// FailureLine, under the product's title.
void ShowError(const JobError& error);
void TellFailuresOnOneLine(const std::string& shownPath);

// The outcome of a step that gives nothing else: true when it succeeded,
// else the error.
class Status {
 public:
  Status() = default;
  Status(JobError error) : error_(std::move(error)) {}  // NOLINT: a failure converts implicitly
  explicit operator bool() const { return !error_; }
  const JobError& Error() const { return *error_; }

 private:
  std::optional<JobError> error_;
};

// A value, or the error that kept the step from giving one.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}         // NOLINT
  Result(JobError error) : error_(std::move(error)) {}  // NOLINT
  explicit operator bool() const { return value_.has_value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return &*value_; }
  T ValueOr(T otherwise) const { return value_ ? *value_ : otherwise; }
  const JobError& Error() const { return *error_; }
  Status AsStatus() const { return value_ ? Status() : Status(*error_); }

 private:
  std::optional<T> value_;
  std::optional<JobError> error_;
};

}  // namespace stillreel

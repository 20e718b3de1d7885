#pragma once
// Whether a file at a record's path beside a picture is a record of ours, and
// the rule that keeps any other file there from being replaced unasked.
#include <optional>
#include <string>
#include <string_view>

#include "common/job_error.h"

namespace stillreel {

// True when the text is a record this program writes: a JSON object whose
// "format" is kRecordFormatName (record/sheet_record.h), of any version.
bool IsSheetRecordText(std::string_view text);

// The rule for the record beside a picture whose path the program chose
// itself (derived; see RefuseForeignPicture in picture/output_check.h): a
// regular file there that is not a record of ours is never replaced unasked.
// The refusal naming the file, or nothing when the path is free, holds a
// record of ours or a link (replaced, its target kept), or was named.
std::optional<JobError> RefuseForeignRecord(const std::string& recordPath, bool derived);

}  // namespace stillreel

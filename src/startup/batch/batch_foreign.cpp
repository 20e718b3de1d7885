/*
 * Asks the picture check and then the record check whether an item's paths hold foreign files, and
 * words the first refusal as the reason.
 */
#include "startup/batch/batch_foreign.h"

#include "common/job_error.h"
#include "picture/output_check.h"
#include "record/record_check.h"
#include "record/sheet_record.h"

namespace stillreel {

std::optional<std::string> RefuseForeignFiles(const BatchOptions& options, const BatchItem& item) {
  // Every picture path of a batch is derived from its video's.
  const bool derived = !options.previews && !options.overwrite;
  if (auto refusal = RefuseForeignPicture(item.outputPath, derived))
    return MessageText(JobError{MessageId::ForeignPictureInBatch, refusal->file, "", {}});
  // Without a record to write, a foreign file at the record's path is no obstacle.
  if (!options.record) return std::nullopt;
  if (auto refusal = RefuseForeignRecord(SheetRecordPath(item.outputPath), derived))
    return MessageText(JobError{MessageId::ForeignRecordInBatch, refusal->file, "", {}});
  return std::nullopt;
}

}  // namespace stillreel

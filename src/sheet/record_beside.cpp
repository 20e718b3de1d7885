/*
 * Runs the record check on the path beside the picture and turns a refusal into that path.
 */
#include "sheet/record_beside.h"

#include "record/record_check.h"
#include "record/sheet_record.h"

namespace stillreel {

std::optional<std::string> ForeignFileAtRecordPath(const std::string& picturePath) {
  const std::string recordPath = SheetRecordPath(picturePath);
  if (RefuseForeignRecord(recordPath, true)) return recordPath;
  return std::nullopt;
}

}  // namespace stillreel

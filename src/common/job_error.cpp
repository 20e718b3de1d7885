#include "common/job_error.h"

namespace stillreel {

std::string MessageText(const JobError& error) { return FillText(error.what, error.file, error.reason, error.values); }

void ShowError(const JobError& error) {
  if (error.what == MessageId::Unreported) return;
  const CatalogueEntry& entry = CatalogueEntryOf(error.what);
  ShowMessage(MessageText(error), entry.title, entry.icon);
}

}  // namespace stillreel

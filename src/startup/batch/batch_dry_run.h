#pragma once
// --dry-run: what a batch run (or its shard) would make and what it would
// skip, without writing anything: no picture, record or folder.
#include "startup/batch/batch_files.h"
#include "startup/batch/batch_options.h"

namespace stillreel {

// One line on standard output per video, "make\tVIDEO\tOUTPUT" or
// "skip\tVIDEO\tOUTPUT" (OUTPUT: the picture, or the previews folder), in run
// order; a line on standard error for each video that would fail before it
// ran (the selection's problems, a file there that is not ours), and a
// summary. The run's status: 1 when any would fail, else 0.
int ListDryRun(const BatchOptions& options, const BatchSelection& selection);

}  // namespace stillreel

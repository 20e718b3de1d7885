/*
 * Lists what a batch run would do with each selected video, using the skip and foreign-file checks
 * and only printing the outcome. Make and skip lines go to standard output, tab-separated;
 * problems, refusals and the closing counts go to standard error.
 */
#include "startup/batch/batch_dry_run.h"

#include <cstdio>
#include <optional>
#include <string>

#include "common/job_error.h"
#include "common/program_end.h"
#include "startup/batch/batch_foreign.h"
#include "startup/batch/batch_previews.h"
#include "startup/batch/batch_skip.h"

namespace stillreel {

int ListDryRun(const BatchOptions& options, const BatchSelection& selection) {
  size_t make = 0, skip = 0, fail = 0;
  for (const BatchProblem& problem : selection.problems) {
    std::fprintf(stderr, "%s: %s\n", problem.path.c_str(), problem.reason.c_str());
    ++fail;
  }
  for (const BatchItem& item : selection.items) {
    const std::string output = options.previews ? BatchPreviewsFolder(item.outputPath) : item.outputPath;
    const bool skipped = SkippedInRun(options, item);
    // A skipped item is not checked for foreign files, so it cannot count as a failure.
    const std::optional<std::string> refusal = skipped ? std::nullopt : RefuseForeignFiles(options, item);
    if (refusal) {
      std::fprintf(stderr, "%s: %s\n", item.videoPath.c_str(), refusal->c_str());
      ++fail;
      continue;
    }
    std::printf("%s\t%s\t%s\n", skipped ? "skip" : "make", item.videoPath.c_str(), output.c_str());
    ++(skipped ? skip : make);
  }
  // Buffered lines go out before the summary, which would otherwise overtake them where both
  // streams share a terminal.
  std::fflush(stdout);
  // One problem plus three items, one each made, skipped and refused, gives 4 files: 1, 1 and 2.
  std::fprintf(stderr, "dry run: %zu files: %zu to make, %zu to skip, %zu would fail\n", make + skip + fail, make,
               skip, fail);
  return fail > 0 ? kExitJobFailed : kExitOk;
}

}  // namespace stillreel

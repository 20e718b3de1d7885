/*
 * Holds the run's one settings record, built on the first call.
 */
#include "common/job_settings.h"

namespace stillreel {

JobSettings& CurrentJob() {
  static JobSettings job;
  return job;
}

}  // namespace stillreel

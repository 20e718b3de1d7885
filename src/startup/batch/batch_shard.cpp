/*
 * Works out which share of the videos a run makes, and hashes the paths that are matched against
 * it. ResolveShard first refuses options that do not go together, then takes the share from the
 * I/N text, from a Slurm array task or from an indexed job's variables. Whichever way is taken,
 * the result is an index counted from 0 and below its count, or no shard and the reason. The
 * environment comes in as a function, so the choice depends only on what the caller passes.
 */
#include "startup/batch/batch_shard.h"

#include <cstdlib>

#include "common/numbers.h"

namespace stillreel {
namespace {

constexpr int64_t kLargestCount = 1'000'000'000;

constexpr const char* kSlurmId = "SLURM_ARRAY_TASK_ID";
constexpr const char* kSlurmMin = "SLURM_ARRAY_TASK_MIN";
constexpr const char* kSlurmCount = "SLURM_ARRAY_TASK_COUNT";
constexpr const char* kSlurmStep = "SLURM_ARRAY_TASK_STEP";
constexpr const char* kJobIndex = "JOB_COMPLETION_INDEX";

ShardChoice Refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

ShardChoice Fraction(const ShardRequest& request) {
  const std::string form = request.oneBased
                               ? " (expected I/N with --one-based: share I of N, counted from 1, so I from 1 to N)"
                               : " (expected I/N: share I of N, counted from 0, so I below N; or env)";
  const std::string refusal = "bad value for --shard: " + request.text + form;
  const size_t at = request.text.find('/');
  if (at == std::string::npos) return Refused(refusal);
  const std::string_view text(request.text);
  const auto count = ParseDigits(text.substr(at + 1), 1, kLargestCount);
  if (!count) return Refused(refusal);
  const int64_t first = request.oneBased ? 1 : 0;
  const auto index = ParseDigits(text.substr(0, at), first, *count - 1 + first);
  if (!index) return Refused(refusal);
  return {Shard{*index - first, *count}, {}};
}

// A variable that must hold a whole number within [low, high].
std::optional<int64_t> Number(const EnvironmentLookup& environment, const char* name, int64_t low, int64_t high,
                              std::string& error) {
  const std::optional<std::string> value = environment(name);
  if (!value) {
    error = std::string("--shard env: ") + name + " is not set";
    return std::nullopt;
  }
  const auto number = ParseDigits(*value, low, high);
  if (!number)
    error = std::string("--shard env: ") + name + "=" + *value + " is not a whole number from " +
            std::to_string(low) + " to " + std::to_string(high);
  return number;
}

// A Slurm array task: its place among the array's tasks. An array with gaps
// (--array=1,4,9) has IDs that say nothing of the place, and is refused.
ShardChoice SlurmTask(const ShardRequest& request, const EnvironmentLookup& environment) {
  // Each variable is read only if the one before it was good, so error keeps the first failure and
  // a missing step at the end stands for any of them.
  std::string error;
  const auto id = Number(environment, kSlurmId, 0, INT64_MAX, error);
  // The ID is the upper bound for the minimum, which keeps the offset below from being negative.
  const auto min = id ? Number(environment, kSlurmMin, 0, *id, error) : std::nullopt;
  const auto count = min ? Number(environment, kSlurmCount, 1, kLargestCount, error) : std::nullopt;
  const auto step = !count ? std::nullopt
                    : environment(kSlurmStep) ? Number(environment, kSlurmStep, 1, INT64_MAX, error)
                                              : std::optional<int64_t>(1);
  if (!step) return Refused(error);
  // IDs 10, 20 and 30 have minimum 10, step 10 and count 3: ID 30 has offset 20, so place 2, the
  // last one below the count. ID 25 would have offset 15, which the step does not divide.
  const int64_t offset = *id - *min;
  if (offset % *step != 0 || offset / *step >= *count)
    return Refused("--shard env: " + std::string(kSlurmId) + "=" + std::to_string(*id) + " is not one of the " +
                   std::to_string(*count) + " tasks from " + std::to_string(*min) + ", " + std::to_string(*step) +
                   " apart (an array with gaps cannot be split by its IDs: give --shard I/N)");
  // The count is optional here, but one that is given has to agree with the array's own.
  if (request.count != 0 && request.count != *count)
    return Refused("--shard env: --shard-count " + std::to_string(request.count) + " is not the array's " +
                   std::string(kSlurmCount) + "=" + std::to_string(*count));
  return {Shard{offset / *step, *count}, {}};
}

ShardChoice IndexedJob(const ShardRequest& request, const EnvironmentLookup& environment) {
  // The index alone does not tell how many shares there are, and the count is also needed for the
  // index's upper bound.
  if (request.count == 0)
    return Refused("--shard env: " + std::string(kJobIndex) + " needs --shard-count N, the job's completions");
  std::string error;
  const auto index = Number(environment, kJobIndex, 0, request.count - 1, error);
  if (!index) return Refused(error);
  return {Shard{*index, request.count}, {}};
}

}  // namespace

// A variable that is set but empty comes back as an empty text, not as nothing, so it still counts
// as set when ResolveShard picks a source.
std::optional<std::string> ProcessEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

ShardChoice ResolveShard(const ShardRequest& request, const EnvironmentLookup& environment) {
  const bool fromEnvironment = request.text == "env";
  if (request.oneBased && (request.text.empty() || fromEnvironment)) return Refused("--one-based needs --shard I/N");
  if (request.count != 0 && !fromEnvironment) return Refused("--shard-count needs --shard env");
  // The default shard is 0 of 1, and any hash mod 1 is 0, so every video is in it.
  if (request.text.empty()) return {Shard{}, {}};
  if (!fromEnvironment) return Fraction(request);
  // Slurm is asked first, so it decides when both variables are set.
  if (environment(kSlurmId)) return SlurmTask(request, environment);
  if (environment(kJobIndex)) return IndexedJob(request, environment);
  return Refused("--shard env: neither " + std::string(kSlurmId) + " (a Slurm array) nor " + kJobIndex +
                 " (a Kubernetes indexed job) is set");
}

// Runs that split one library must get the same hash for the same path, so a change here moves
// videos between shares. The multiplication is meant to wrap at 64 bits, as unsigned arithmetic
// does.
uint64_t ShardHash(std::string_view relativePath) {
  constexpr uint64_t kOffsetBasis = 14695981039346656037ULL;
  constexpr uint64_t kPrime = 1099511628211ULL;
  uint64_t hash = kOffsetBasis;
  for (const char c : relativePath) {
    // Where char is signed, a byte above 127 would otherwise be widened with its sign and change
    // the upper bits too, giving another hash than on a machine where it is unsigned.
    hash ^= static_cast<unsigned char>(c);
    hash *= kPrime;
  }
  return hash;
}

}  // namespace stillreel

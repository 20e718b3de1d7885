#pragma once
// Shards of a batch run: which share of the videos this run makes, so that
// several runs (machines, array jobs) split a library with no coordination.
// A video belongs to share FNV-1a-64(its relative path) mod N, so it stays in
// its share whatever else is added to the library or taken away.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace stillreel {

struct Shard {
  int64_t index = 0;  // counted from 0
  int64_t count = 1;
};

// What the command line asked for: --shard I/N or --shard env, --one-based,
// --shard-count N.
struct ShardRequest {
  std::string text;  // empty: no --shard, every video
  bool oneBased = false;
  int64_t count = 0;  // --shard-count; 0: not given
};

// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<std::string> ProcessEnvironment(const std::string& name);

struct ShardChoice {
  std::optional<Shard> shard;  // nothing: refused, for the reason in error
  std::string error;
};

// The share asked for. "env" reads a Slurm array task's SLURM_ARRAY_TASK_ID,
// SLURM_ARRAY_TASK_MIN and SLURM_ARRAY_TASK_COUNT (and SLURM_ARRAY_TASK_STEP
// when set), or else a Kubernetes indexed job's JOB_COMPLETION_INDEX with the
// count given by --shard-count; a variable missing or not fitting is refused.
ShardChoice ResolveShard(const ShardRequest& request, const EnvironmentLookup& environment);

// FNV-1a, 64 bits, over the bytes of the path.
uint64_t ShardHash(std::string_view relativePath);

// Whether the video at that path below its PATH is in the share.
inline bool InShard(std::string_view relativePath, const Shard& shard) {
  return ShardHash(relativePath) % static_cast<uint64_t>(shard.count) == static_cast<uint64_t>(shard.index);
}

}  // namespace stillreel

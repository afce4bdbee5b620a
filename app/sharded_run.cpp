#include "app/sharded_run.h"

#include <algorithm>

#include "app/run_loop.h"
#include "inputs/fixed_names.h"

namespace kova {

int runShard(const ShardSpec& shard, const Realization& defaultRealization, const Console& console,
             const RunOptions& options) {
  ShardPlan plan = planShards(shard.count);
  bool hasRuns = std::any_of(plan.runs.begin(), plan.runs.end(),
                             [&](const PlannedRun& run) { return run.shard == shard.index; });
  // A failure every shard meets (a run control file or station list that
  // cannot be read) is reported at least once, by shard 1.
  bool reportsFailure = (!plan.terminated || !plan.listsReadable) && shard.index == 1;
  if (!hasRuns && !reportsFailure) return 0;
  return runProgram(diskFileSystem(), console, [&](int runIndex) {
    return runIndex >= 0 && static_cast<size_t>(runIndex) < plan.runs.size() &&
           plan.runs[static_cast<size_t>(runIndex)].shard == shard.index;
  }, defaultRealization, options);
}

int listShards(int shardCount, std::ostream& out, std::ostream& err) {
  ShardPlan plan = planShards(shardCount);
  out << shardListing(plan.runs);
  if (!plan.terminated)
    err << "kova: " << kRunControlFileName << " has no readable terminating record after run " << plan.runs.size()
        << "; a run stops there\n";
  return 0;
}

}  // namespace kova

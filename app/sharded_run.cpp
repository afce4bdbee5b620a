#include "app/sharded_run.h"

#include <algorithm>
#include <cerrno>

#include "app/run_loop.h"
#include "inputs/fixed_names.h"
#include "inputs/run_record.h"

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
  const ShardPlan plan = planShards(shardCount);
  if (!plan.runControlFailure.empty()) {
    err << "kova: " << kRunControlFileName << ": cannot open: " << plan.runControlFailure << "\n";
    return 2;
  }
  // The names from a second pass over the run control file, so that the
  // plan holds none of them.
  out << kShardListingHeading;
  try {
    InputFile runControl(kRunControlFileName);
    RunRecord record;
    for (size_t i = 0; i < plan.runs.size() && readRunRecord(runControl, record).ok(); ++i)
      out << shardListingLine(i, plan.runs[i], trimmedName(record.runName));
  } catch (const Stop& stop) {
    err << "kova: " << stop.message() << "\n";
    return static_cast<int>(stop.status());
  }
  errno = 0;
  out.flush();
  if (!out) {
    err << "kova: standard output: cannot write: " << systemReason(errno != 0 ? errno : EIO) << "\n";
    return 1;
  }
  if (!plan.terminated) {
    err << "kova: " << kRunControlFileName << " has no readable terminating record after run " << plan.runs.size()
        << "; a run stops there\n";
    return 2;
  }
  if (!plan.listsReadable) {
    err << "kova: " << kFileListFileName << " or a station list it names cannot be read; a run stops there\n";
    return 2;
  }
  return 0;
}

}  // namespace kova

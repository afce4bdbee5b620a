#pragma once

#include <ostream>

#include "app/console.h"
#include "app/run_loop.h"
#include "app/shard_plan.h"
#include "records/run_parameters.h"

namespace kova {

// Makes the runs of one shard of the working directory's run control file,
// in file order, each with the console line and files a sequential run
// gives it. A shard without runs writes nothing and returns 0; when the run
// control file cannot be read to its terminating record, or a station list
// cannot be read, shard 1 runs the program anyway to report the failure as
// a sequential run would.
int runShard(const ShardSpec& shard, const Realization& defaultRealization = {}, const Console& console = {},
             const RunOptions& options = {});

// Writes the plan of `shardCount` shards, one line per run, to `out`.
// Returns 0, or 2 with one line on `err` when a sequential run would stop
// on the run control file or the lists: the file is missing, it does not
// end as it should, or a list cannot be read.
int listShards(int shardCount, std::ostream& out, std::ostream& err);

}  // namespace kova

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/run_parameters.h"

namespace kova {

// Splitting one run control file into N shards that separate processes make
// side by side, each shard's files the same as those of one sequential run.
//
// Runs that depend on one another stay in one dependency group, made by one
// shard in file order:
// - a run that may use the previous run's monthly statistics or wind file
//   (wind number -1, or a nearest-station search that chooses nothing) goes
//   with the run before it;
// - runs whose output files have the same names go together, consecutive or
//   not (consecutive runs continue one set of files, a later one replaces an
//   earlier one's), names compared as paths;
// - a run that reads a run's output (a .DLY as measured weather) goes with
//   the runs that write it.
// Nothing else carries from run to run: every run reseeds its random streams
// and reads its input files from the first line.
//
// Groups go to shards by simulated days, largest group first, each to the
// shard with the fewest days so far (ties to the lower shard, then to the
// earlier group), so every process computes the same plan from the same files.

// Shard K of N, 1 <= K <= N.
struct ShardSpec {
  int index = 1;
  int count = 1;
};
inline constexpr int kMaxShardCount = 100000;

// "K/N" with 1 <= K <= N <= kMaxShardCount; otherwise none, and `error` says why.
std::optional<ShardSpec> parseShardSpec(std::string_view text, std::string& error);
// "N" with 1 <= N <= kMaxShardCount.
std::optional<int> parseShardCount(std::string_view text, std::string& error);

// What the plan knows of one run record: a few tens of bytes, so that a
// run control file of millions of records is planned in little memory.
struct PlannedRun {
  std::uint64_t outputKey = 0;  // outputKeyOf() the output files' name
  std::uint64_t readsOutputOf = 0;  // the key of the run outputs it reads as measured weather; 0: none
  bool followsPrevious = false; // may use the previous run's statistics or wind file
  std::int64_t days = 0;        // simulated days (0 when the site file cannot be read)
  int group = 0;                // dependency group, numbered from 0 by first run
  int shard = 1;                // 1..N
};

// The output files' name (without extension) normalized as a path ("./X"
// and "dir/../X" are "X"), hashed. Two names of one key write the same
// files; two names that differ may share a key by chance, which only joins
// their groups.
std::uint64_t outputKeyOf(std::string_view outputName);

// Numbers the dependency groups of runs whose outputKey and followsPrevious
// are set, 0, 1, ... in order of each group's first run; sets `group`.
void groupRuns(std::vector<PlannedRun>& runs);

// Assigns each group to one of `shardCount` shards; sets `shard`.
// REQUIRES: groupRuns has numbered the groups.
void assignShards(std::vector<PlannedRun>& runs, int shardCount);

// Simulated days of a run with these run parameters, as the daily loop
// walks them; 0 for 0 years or fewer.
std::int64_t simulatedDays(const RunParameters& run);

// Reads the run control file, the file-list file, the lists and the site
// files of the current working directory, without creating or changing any
// file, and plans the runs up to the terminating record (or up to the first
// record that cannot be read, where a sequential run would stop). A run
// whose files cannot be read (it would stop the program) is kept with the
// run before it. The run control file is read as a stream.
struct ShardPlan {
  std::vector<PlannedRun> runs;
  // False when the run control file is missing, ends or holds a record that
  // cannot be read before the record with site number 0: a sequential run
  // stops there with a message.
  bool terminated = false;
  // Why the run control file could not be opened; empty when it was.
  std::string runControlFailure;
  // False when the file-list file or a station list it names cannot be
  // read: a sequential run stops at start-up.
  bool listsReadable = false;
};
ShardPlan planShards(int shardCount);

// The heading of the plan's table, and the line of one run: run number,
// shard, group, simulated days and output name.
inline constexpr const char* kShardListingHeading = "   RUN  SHARD  GROUP         DAYS  NAME\n";
std::string shardListingLine(size_t runIndex, const PlannedRun& run, std::string_view outputName);

}  // namespace kova

#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kova::stats {

// Generator cycles for ensemble members whose random numbers do not overlap.
//
// Every random stream of kova is the same multiplicative generator, so each
// stream's state is a position in one sequence. With cycles c > 0 the
// warm-up places stream m (1..9) at position p_m = m + n_1 + ... + n_m of
// the master stream's sequence, where n_k = trunc(100 c u_k) and u_k is the
// master's next draw; a run then takes the states p_m + 1, p_m + 2, ... from
// stream m. Two runs share random numbers exactly when these ranges meet.
// The slot table's shuffle is the same for every cycle count, so the stream
// of each role is known and with it how many numbers it draws a day.

// Numbers a stream draws at most per simulated day, by the slot it serves:
// wet/dry decision, rain amount, rain fraction, wind and humidity one each,
// the temperature and radiation residuals three (nine on a day with measured
// data, which may redraw them before each variable), the rest none.
std::int64_t drawsPerDay(int slot, bool measured);

// Positions p_1..p_9 (streams 1..9) in the master stream's sequence after
// the warm-up with `cycles` > 0.
std::vector<std::int64_t> warmUpPositions(int cycles);

// The ranges of sequence positions a run of `years` years with `cycles`
// draws from, one per stream that draws (first, last; both included).
std::vector<std::pair<std::int64_t, std::int64_t>> drawnRanges(int cycles, int years, bool measured);

// Up to `members` cycle counts (1..9999, the four columns of the site file)
// whose runs of `years` years draw no random number in common, found by
// trying counts from 9999 down. Fewer are returned when no more fit.
std::vector<int> nonOverlappingCycles(int members, int years, bool measured);

// Turns the run RUN (or the first run) of the working directory DIR into
// `members` runs RUN01, RUN02, ... whose site files differ from the run's
// only in their generator cycles, chosen by nonOverlappingCycles: writes
// the site files (the site file's name with 01, 02, ... before its
// extension), adds them to the site list, and puts the member runs in place
// of the run in KOVARUN.DAT. Throws StatsError when the members do not fit
// (the message says how many do).
void writeEnsemble(const std::string& directory, int members, const std::string& run, std::ostream& out);

inline constexpr int kMaxMembers = 99;  // two digits in the run names

}  // namespace kova::stats

#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "records/realization.h"

namespace kova::stats {

// Ensembles: runs of one station that share no random number.
//
// Each member is a run record of the base run's site, statistics and wind
// files that names a realization of its own, 1 to N, so no member needs a
// site file of its own. The default family is PCG32: it holds more
// realizations than any ensemble asks for and runs of any length, where the
// built-in streams hold 735 realizations of at most 300 years
// (docs/realizations.md).
inline constexpr StreamFamily kEnsembleFamily = StreamFamily::kPcg32;

// Empty when `members` realizations 1..members of `family` can each carry
// a run of `years` years; otherwise why not, to stop the command with.
std::string ensembleProblem(std::int64_t members, StreamFamily family, int years);

// The run name of member k of n: the base name (cut to leave room) and k
// in at least four digits, as many as n has, so the names of every member
// differ within the run control file's 20 characters.
std::string memberRunName(const std::string& run, std::int64_t k, std::int64_t n);

// Puts `members` runs in place of the run RUN (or the first run) of the
// working directory DIR in KOVARUN.DAT: the run's record with the member's
// run name and realization k (1..members) of `family`. Throws UsageError
// when the family cannot carry the members (ensembleProblem), and
// Stop when the run's site file asks for generator cycles, which a
// realization excludes.
void writeEnsemble(const std::string& directory, std::int64_t members, const std::string& run, StreamFamily family,
                   std::ostream& out);

}  // namespace kova::stats

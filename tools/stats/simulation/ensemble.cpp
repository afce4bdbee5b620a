/*
 * Replaces one run record of a directory's run control file by numbered copies that differ only in
 * name and realization. writeEnsemble follows the chosen record through the site list to its site
 * file, since the length of the run and its generator cycles decide whether the random streams can
 * carry the ensemble. All the checks come before the single write, so a refused request leaves the
 * run control file as it was.
 */
#include "tools/stats/simulation/ensemble.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>

#include "formats/list_files.h"
#include "formats/site_file.h"
#include "textio/layout.h"
#include "tools/stats/base/input_lines.h"
#include "tools/stats/base/stops.h"
#include "tools/stats/series/working_directory.h"
#include "tools/stats/simulation/station_files.h"

namespace kova::stats {

namespace {

// A field of the site file's run parameters line.
int siteField(const std::string& file, const std::string& line, site_file::RunField field, const char* what) {
  // Cuts the field out by its fixed columns; the same column numbers go into the error message, so
  // that the user can find the place in the file.
  const FieldColumns columns = site_file::columnsOf(field);
  std::string f(columns.in(line));
  std::int32_t v = 0;
  if (!parseIntegerField(f, v))
    throw Stop::atLine(ExitStatus::kBadInput, file, site_file::kRunParametersLine,
                       std::string(what) + " (columns " + std::to_string(columns.first) + "-" +
                           std::to_string(columns.last()) + ") is not a number: '" + f + "'");
  return v;
}

int digitsOf(std::int64_t n) {
  // Any n below 10, zero included, counts as one digit; 1000 takes three divisions and gives 4.
  int digits = 1;
  while (n >= 10) n /= 10, ++digits;
  return digits;
}

}  // namespace

// Returns an empty string when the ensemble fits and the reason when it does not, so callers can
// add their own context. The number of members is tested first, and only one reason is given.
std::string ensembleProblem(std::int64_t members, StreamFamily family, int years) {
  const std::string name = streamFamilyName(family);
  if (members > realizationCapacity(family))
    return "the " + name + " streams hold " + std::to_string(realizationCapacity(family)) +
           " realizations, not " + std::to_string(members) +
           (family == StreamFamily::kMinstd ? " (--streams pcg32 holds 1048576)" : "");
  // The limit applies to each member by itself, as each one draws from its own realization; the
  // years of the members are not added up.
  if (years > realizationYears(family))
    return "a realization of the " + name + " streams carries at most " + std::to_string(realizationYears(family)) +
           " years, not " + std::to_string(years) +
           (family == StreamFamily::kMinstd ? " (--streams pcg32 carries any length)" : "");
  return {};
}

// k must not exceed n, or the padding length below would wrap around as an unsigned number.
std::string memberRunName(const std::string& run, std::int64_t k, std::int64_t n) {
  // All members get the same width: member 7 of 200 is 0007, and member 7 of 20000 is 00007. Names
  // of equal width sort in member order.
  const int digits = std::max(4, digitsOf(n));
  std::string number = std::to_string(k);
  number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
  // The number is kept whole and the run's name is cut to make room, so a long name loses its last
  // characters. Two runs that differ only there would get equal member names, which writeEnsemble
  // checks for.
  return run.substr(0, kRunNameLength - number.size()) + number;
}

// `members` must be at least 1, as the closing message reads the first and last member.
void writeEnsemble(const std::string& directory, std::int64_t members, const std::string& run, StreamFamily family,
                   std::ostream& out) {
  namespace fs = std::filesystem;
  const ListNames lists = readFileList(directory);
  std::vector<RunEntry> runs = readRunControl(directory);
  // An empty run name picks the first record; otherwise the first one with exactly that name is
  // taken.
  auto chosen = std::find_if(runs.begin(), runs.end(), [&](const RunEntry& r) { return run.empty() || r.name == run; });
  if (chosen == runs.end())
    throw Stop(ExitStatus::kBadInput, directory + "/" + kRunControlFileName + ": " +
                                          (run.empty() ? std::string("no run") : "no run named " + run));
  // A copy, because the record itself is erased from the list further down while its name is still
  // needed for the message.
  const RunEntry base = *chosen;
  const std::string runControlPath = directory + "/" + kRunControlFileName;
  // Consecutive records of one name write one set of outputs, so the chosen
  // record is a part of its run when the next one carries its name on.
  if (std::next(chosen) != runs.end() && std::next(chosen)->name == base.name)
    throw Stop(ExitStatus::kBadInput,
               runControlPath + ": run " + base.name + " goes on in record " +
                   std::to_string(chosen - runs.begin() + 2) +
                   " under the same name (its records write one set of outputs); an ensemble is made of a run of "
                   "one record");
  const std::string siteListPath = (fs::path(directory) / lists.site).string();
  const auto siteName = findEntry(readStationList(siteListPath), base.site);
  if (!siteName)
    throw Stop(ExitStatus::kBadInput,
               siteListPath + ": no site number " + std::to_string(base.site) + " (run " + base.name + ")");
  const std::string sitePath = (fs::path(directory) / *siteName).string();
  const std::vector<std::string> site = readInputLines(sitePath);
  if (site.size() < static_cast<size_t>(site_file::kCoordinatesLine))
    throw Stop::atLine(ExitStatus::kBadInput, sitePath, static_cast<int>(site.size()) + 1,
                       "the site file ends before line " + std::to_string(site_file::kCoordinatesLine));
  // File lines count from 1 and the vector from 0.
  const std::string& runLine = site[site_file::kRunParametersLine - 1];
  const int years = siteField(sitePath, runLine, site_file::RunField::kYears, "years");
  const int cycles = siteField(sitePath, runLine, site_file::RunField::kGeneratorCycles, "generator cycles");
  if (years < 1)
    throw Stop::atLine(ExitStatus::kBadInput, sitePath, site_file::kRunParametersLine, "the run simulates no year");
  constexpr FieldColumns kCycles = site_file::columnsOf(site_file::RunField::kGeneratorCycles);
  if (cycles > 0)
    throw Stop::atLine(ExitStatus::kBadInput, sitePath, site_file::kRunParametersLine,
                       "the site file asks for " + std::to_string(cycles) + " generator cycles (columns " +
                           std::to_string(kCycles.first) + "-" + std::to_string(kCycles.last()) +
                           "), which a realization replaces: set them to 0 for an ensemble");
  // Can only be tested here, once the site file has given the years.
  if (std::string problem = ensembleProblem(members, family, years); !problem.empty())
    throw UsageError(std::to_string(members) + " members of " + std::to_string(years) + "-year runs: " + problem);

  std::vector<RunEntry> memberRuns;
  memberRuns.reserve(static_cast<size_t>(members));
  for (std::int64_t k = 1; k <= members; ++k) {
    RunEntry member = base;
    member.name = memberRunName(base.name, k, members);
    // The realization number equals the number in the name, so member 0007 runs on realization 7.
    member.realization = Realization{static_cast<std::int32_t>(k), family};
    memberRuns.push_back(member);
  }
  // A member named as another record would write into that run's files.
  std::map<std::string, size_t> others;
  // Maps each other name to its record number, counted from 1 for the message; emplace keeps the
  // first record when a name repeats.
  for (size_t i = 0; i < runs.size(); ++i)
    if (runs[i].name != base.name) others.emplace(runs[i].name, i + 1);
  for (const RunEntry& member : memberRuns)
    if (auto clash = others.find(member.name); clash != others.end())
      throw Stop(ExitStatus::kBadInput, runControlPath + ": member " + member.name + " of run " + base.name +
                                            " would have the name of record " + std::to_string(clash->second) +
                                            " (give that run another name)");
  // erase returns the position after the removed record, and inserting there puts the members in
  // its place, with the other runs in their old order.
  chosen = runs.erase(chosen);
  runs.insert(chosen, memberRuns.begin(), memberRuns.end());
  // The whole list is formatted again and written in one go, including the records that did not
  // change.
  writeFileAtomically((fs::path(directory) / kRunControlFileName).string(), formatRunControl(runs));
  out << "wrote " << members << " member runs " << memberRuns.front().name
      << (members > 1 ? " to " + memberRuns.back().name : std::string()) << " in place of run " << base.name << " to "
      << directory << "/" << kRunControlFileName << ": realizations 1 to " << members << " of the "
      << streamFamilyName(family) << " streams, " << years << " years each, of site file " << *siteName << "\n";
}

}  // namespace kova::stats

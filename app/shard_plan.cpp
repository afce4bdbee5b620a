#include "app/shard_plan.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <queue>

#include "formats/list_files.h"
#include "formats/site_file.h"
#include "inputs/fixed_names.h"
#include "inputs/run_record.h"
#include "inputs/site_lines.h"
#include "inputs/station_lists.h"
#include "records/calendar.h"
#include "textio/layout.h"
#include "textio/text_file.h"

namespace kova {
namespace {

std::optional<int> parsePositive(std::string_view text, const char* what, std::string& error) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) {
    error = std::string(what) + " '" + std::string(text) + "' is not a whole number";
    return std::nullopt;
  }
  if (value < 1 || value > kMaxShardCount) {
    error = std::string(what) + " " + std::string(text) + " is not in 1-" + std::to_string(kMaxShardCount);
    return std::nullopt;
  }
  return value;
}

// Opens an existing, readable file; a missing one is left missing (a
// sequential run stops there, and shard 1 makes that run to report it).
bool openExisting(InputFile& file, const std::string& name) {
  std::error_code ignored;
  if (name.empty() || !std::filesystem::is_regular_file(name, ignored)) return false;
  if (!std::ifstream(name, std::ios::binary)) return false;
  try {
    file.open(name);
  } catch (const Stop&) {
    return false;
  }
  return true;
}

// What the run loop will read from a run's site file before it chooses the
// statistics and wind files.
struct SiteProbe {
  bool readable = false;
  float latitude = 0.0f;
  float longitude = 0.0f;
  std::int64_t days = 0;
  std::uint64_t readsOutputOf = 0;  // the output key of the measured daily weather file's name
};

// The output key a run's output named `name` (NAME.DLY, .OUT or .ERR) has;
// 0 for a name no run writes.
std::uint64_t outputKeyOfFile(const std::string& name) {
  for (const char* extension : {".DLY", ".OUT", ".ERR"})
    if (name.size() > 4 && name.ends_with(extension)) return outputKeyOf(name.substr(0, name.size() - 4));
  return 0;
}

SiteProbe readSiteProbe(const std::string& name);

// A site file that cannot be read is a run that depends on nothing it can
// know: the run itself reports the failure.
SiteProbe probeSiteFile(const std::string& name) {
  try {
    return readSiteProbe(name);
  } catch (const Stop&) {
    return {};
  }
}

SiteProbe readSiteProbe(const std::string& name) {
  const Layout& kTitle = site_file::titleLayout();
  const Layout& kRunParameters = site_file::runParameterLayout();
  const Layout& kCoordinates = site_file::coordinatesLayout();
  SiteProbe probe;
  InputFile site;
  if (!openExisting(site, name)) return probe;
  std::string title(kTitleLength, ' ');
  for (int line = 0; line < site_file::kTitleLines; ++line)
    if (!kTitle.read(site, FieldTarget(title, kTitleLength)).ok()) return probe;
  RunParameters run;
  if (!kRunParameters.read(site, run.years, run.beginYear, run.beginMonth, run.beginDay, run.unused,
                           run.inputVariablesCode, run.generatorCycles, run.ignoreLeapYears)
           .ok())
    return probe;
  if (run.beginMonth < 1 || run.beginMonth > 12) return probe;
  float unused = 0.0f;
  if (!kCoordinates.read(site, probe.latitude, probe.longitude, unused, unused, unused, unused, unused, unused).ok())
    return probe;
  if (run.inputVariablesCode > 0) {
    std::string measured(kFileNameLength, ' ');
    if (!site_file::dailyWeatherFileNameLayout().read(site, FieldTarget(measured, kFileNameLength)).ok()) return probe;
    probe.readsOutputOf = outputKeyOfFile(trimmedName(measured));
  }
  probe.days = simulatedDays(run);
  probe.readable = true;
  return probe;
}

// What the plan needs to know of a site, found once per site number.
struct SiteFacts {
  SiteProbe site;
  bool statisticsNearestChooses = false;
  bool windNearestChooses = false;
};

// The station lists, loaded once; a list that is missing or cannot be named
// holds no entry.
struct Lists {
  InputFile site, statistics, wind;
  bool haveSite = false, haveStatistics = false, haveWind = false;
  std::map<std::string, SiteProbe> probes;  // by site file name
  std::map<int, SiteFacts> facts;           // by site number

  const SiteFacts& factsOf(int siteNumber) {
    auto known = facts.find(siteNumber);
    if (known != facts.end()) return known->second;
    SiteFacts f;
    f.site = probe(siteNumber);
    if (f.site.readable) {
      f.statisticsNearestChooses = nearestChooses(statistics, haveStatistics, f.site);
      f.windNearestChooses = nearestChooses(wind, haveWind, f.site);
    }
    return facts.emplace(siteNumber, f).first->second;
  }

 private:
  SiteProbe probe(int siteNumber) {
    if (!haveSite) return {};
    std::optional<ListedName> name = findByNumber(site, siteNumber);
    if (!name) return {};
    std::string trimmed = trimmedName(name->name);
    auto known = probes.find(trimmed);
    if (known == probes.end()) known = probes.emplace(trimmed, probeSiteFile(trimmed)).first;
    return known->second;
  }

  static bool nearestChooses(InputFile& list, bool present, const SiteProbe& site) {
    return present && findNearest(list, site.latitude, site.longitude).has_value();
  }
};

}  // namespace

std::optional<ShardSpec> parseShardSpec(std::string_view text, std::string& error) {
  size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    error = "shard '" + std::string(text) + "' is not K/N";
    return std::nullopt;
  }
  std::optional<int> index = parsePositive(text.substr(0, slash), "shard number", error);
  if (!index) return std::nullopt;
  std::optional<int> count = parsePositive(text.substr(slash + 1), "shard count", error);
  if (!count) return std::nullopt;
  if (*index > *count) {
    error = "shard " + std::string(text) + ": the shard number is above the shard count";
    return std::nullopt;
  }
  return ShardSpec{*index, *count};
}

std::optional<int> parseShardCount(std::string_view text, std::string& error) {
  return parsePositive(text, "shard count", error);
}

std::uint64_t outputKeyOf(std::string_view outputName) {
  const std::string normal = std::filesystem::path(outputName).lexically_normal().generic_string();
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : normal) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

void groupRuns(std::vector<PlannedRun>& runs) {
  // Indexes of 32 bits: the plan's memory per run stays small.
  std::vector<std::uint32_t> parent(runs.size());
  std::iota(parent.begin(), parent.end(), std::uint32_t{0});
  auto root = [&](std::uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  // Union towards the smaller index, so every root is its group's first run.
  auto join = [&](std::uint32_t a, std::uint32_t b) {
    std::uint32_t ra = root(a), rb = root(b);
    if (ra < rb) parent[rb] = ra;
    else if (rb < ra) parent[ra] = rb;
  };
  for (std::uint32_t i = 1; i < runs.size(); ++i)
    if (runs[i].followsPrevious) join(i - 1, i);
  {
    // Runs of one key, side by side once sorted, go together: the writers of
    // one set of files, and the runs that read one of them as measured weather.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byKey;
    byKey.reserve(runs.size());
    for (std::uint32_t i = 0; i < runs.size(); ++i) {
      byKey.emplace_back(runs[i].outputKey, i);
      if (runs[i].readsOutputOf != 0) byKey.emplace_back(runs[i].readsOutputOf, i);
    }
    std::sort(byKey.begin(), byKey.end());
    for (size_t k = 1; k < byKey.size(); ++k)
      if (byKey[k].first == byKey[k - 1].first) join(byKey[k - 1].second, byKey[k].second);
  }
  std::vector<int> groupOfRoot(runs.size(), -1);
  int groups = 0;
  for (std::uint32_t i = 0; i < runs.size(); ++i) {
    std::uint32_t r = root(i);
    if (groupOfRoot[r] < 0) groupOfRoot[r] = groups++;
    runs[i].group = groupOfRoot[r];
  }
}

void assignShards(std::vector<PlannedRun>& runs, int shardCount) {
  int groups = 0;
  for (const PlannedRun& run : runs) groups = std::max(groups, run.group + 1);
  // Every run also costs a little beyond its days (reading and preparing).
  std::vector<std::int64_t> weight(static_cast<size_t>(groups), 0);
  for (const PlannedRun& run : runs) weight[static_cast<size_t>(run.group)] += run.days + 1;

  std::vector<int> order(static_cast<size_t>(groups));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    std::int64_t wa = weight[static_cast<size_t>(a)], wb = weight[static_cast<size_t>(b)];
    return wa != wb ? wa > wb : a < b;
  });

  using Load = std::pair<std::int64_t, int>;  // days so far, shard
  std::priority_queue<Load, std::vector<Load>, std::greater<Load>> loads;
  // Only as many shards as groups can receive one; the rest stay empty.
  int used = std::min(shardCount, std::max(groups, 1));
  for (int shard = 1; shard <= used; ++shard) loads.emplace(0, shard);
  std::vector<int> shardOfGroup(static_cast<size_t>(groups), 1);
  for (int group : order) {
    Load least = loads.top();
    loads.pop();
    shardOfGroup[static_cast<size_t>(group)] = least.second;
    loads.emplace(least.first + weight[static_cast<size_t>(group)], least.second);
  }
  for (PlannedRun& run : runs) run.shard = shardOfGroup[static_cast<size_t>(run.group)];
}

std::int64_t simulatedDays(const RunParameters& run) {
  if (run.years <= 0 || run.beginMonth < 1 || run.beginMonth > 12) return 0;
  int year = run.beginYear;
  int leapFree = leapFreeOf(year, run.ignoreLeapYears);
  std::int64_t first = dayOfYearOf(run.beginMonth, run.beginDay, leapFree);
  std::int64_t total = 0;
  for (int n = 1; n <= run.years; ++n) {
    std::int64_t last = 366 - leapFree;
    if (first <= last) total += last - first + 1;
    first = 1;
    ++year;
    leapFree = leapFreeOf(year, run.ignoreLeapYears);
  }
  return total;
}

namespace {

// The runs of the run control file up to its terminating record.
void planRuns(InputFile& runControl, Lists& lists, std::vector<PlannedRun>& runs, bool& terminated) {
  RunRecord record;
  for (;;) {
    if (!readRunRecord(runControl, record).ok()) break;
    if (record.siteNumber == 0) {
      terminated = true;
      break;
    }
    PlannedRun run;
    run.outputKey = outputKeyOf(trimmedName(record.runName));
    const SiteFacts& site = lists.factsOf(record.siteNumber);
    run.readsOutputOf = site.site.readsOutputOf;
    run.days = site.site.days;
    bool statisticsFallsBack = record.statisticsNumber == 0 && !site.statisticsNearestChooses;
    bool windFallsBack = record.windNumber == -1 || (record.windNumber == 0 && !site.windNearestChooses);
    run.followsPrevious = !site.site.readable || statisticsFallsBack || windFallsBack;
    runs.push_back(std::move(run));
  }
}

}  // namespace

ShardPlan planShards(int shardCount) {
  ShardPlan plan;
  std::vector<PlannedRun>& runs = plan.runs;
  InputFile runControl;
  if (!openExisting(runControl, kRunControlFileName)) {
    std::FILE* file = std::fopen(kRunControlFileName, "rb");
    plan.runControlFailure = file == nullptr ? systemReason(errno) : "not a regular file";
    if (file != nullptr) std::fclose(file);
    return plan;
  }

  Lists lists;
  InputFile fileList;
  if (openExisting(fileList, kFileListFileName)) {
    const Layout& kListName = list_files::fileListRecordLayout();
    std::string names[3];
    bool named = true;
    for (std::string& name : names) {
      name.assign(kFileNameLength, ' ');
      named = named && kListName.read(fileList, FieldTarget(name, kFileNameLength)).ok();
    }
    if (named) {
      lists.haveSite = openExisting(lists.site, trimmedName(names[0]));
      lists.haveStatistics = openExisting(lists.statistics, trimmedName(names[1]));
      lists.haveWind = openExisting(lists.wind, trimmedName(names[2]));
      plan.listsReadable = lists.haveSite && lists.haveStatistics && lists.haveWind;
    }
  }

  // A read that stops (a system read error, an overlong record) ends the
  // plan as an unterminated run control file: shard 1 makes the run that
  // reports it.
  try {
    planRuns(runControl, lists, runs, plan.terminated);
  } catch (const Stop&) {
    plan.terminated = false;
  }
  groupRuns(runs);
  assignShards(runs, shardCount);
  return plan;
}

std::string shardListingLine(size_t runIndex, const PlannedRun& run, std::string_view outputName) {
  char line[96];
  std::snprintf(line, sizeof line, "%6zu %6d %6d %12lld  ", runIndex + 1, run.shard, run.group + 1,
                static_cast<long long>(run.days));
  return std::string(line).append(outputName).append("\n");
}

}  // namespace kova

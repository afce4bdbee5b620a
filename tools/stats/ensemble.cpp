#include "tools/stats/ensemble.h"

#include <algorithm>
#include <filesystem>

#include "generator/random_streams.h"
#include "textio/layout.h"
#include "tools/stats/input_lines.h"
#include "tools/stats/station_files.h"
#include "tools/stats/stats_error.h"
#include "tools/stats/working_directory.h"

namespace kova::stats {

namespace {

constexpr std::int64_t kModulus = 2147483647;
constexpr std::int64_t kMultiplier = 16807;
constexpr int kLargestCycles = 9999;
constexpr std::int64_t kDaysPerYear = 366;  // a bound: a leap year has 366

// The state `steps` draws after `state`: state * 16807^steps mod (2^31 - 1).
std::int32_t jumped(std::int32_t state, std::int64_t steps) {
  std::int64_t result = state, factor = kMultiplier;
  while (steps > 0) {
    if (steps & 1) result = result * factor % kModulus;
    factor = factor * factor % kModulus;
    steps >>= 1;
  }
  return static_cast<std::int32_t>(result);
}

// Site file line 4 (20I4): columns of the years, the input-variables code
// and the generator cycles.
constexpr size_t kYearsColumn = 0, kInputCodeColumn = 20, kCyclesColumn = 24, kFieldWidth = 4;

int siteField(const std::string& file, const std::string& line, size_t column, const char* what) {
  std::string f = column < line.size() ? line.substr(column, kFieldWidth) : std::string();
  std::int32_t v = 0;
  if (!parseIntegerField(f, v))
    throw inputError(file, 4, std::string(what) + " (columns " + std::to_string(column + 1) + "-" +
                                  std::to_string(column + kFieldWidth) + ") is not a number: '" + f + "'");
  return v;
}

std::string numbered(const std::string& name, int k, size_t room) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", k);
  const std::filesystem::path p(name);
  std::string stem = p.stem().string(), extension = p.extension().string();
  const size_t keep = room > extension.size() + 2 ? room - extension.size() - 2 : 0;
  if (stem.size() > keep) stem.resize(keep);
  return stem + digits + extension;
}

std::string memberRunName(const std::string& run, int k) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", k);
  return run.substr(0, kRunNameLength - 2) + digits;
}

std::string text(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\r\n";
  return t;
}

}  // namespace

std::int64_t drawsPerDay(int slot, bool measured) {
  switch (slot) {
    case RandomStreams::kWetDrySlot:
    case RandomStreams::kRainAmountSlot:
    case RandomStreams::kRainFractionSlot:
    case RandomStreams::kWindSlot:
    case RandomStreams::kHumiditySlot:
      return 1;
    case RandomStreams::kResidualSlot:
      return measured ? 9 : 3;
    default:
      return 0;
  }
}

std::vector<std::int64_t> warmUpPositions(int cycles) {
  RandomStreams fresh;
  fresh.seedStreams();
  std::int32_t state = fresh.seed(RandomStreams::kMasterStream);
  std::int64_t position = 0;
  std::vector<std::int64_t> positions;
  for (int m = 1; m <= RandomStreams::kSlotCount; ++m) {
    RandomStreams::advance(state);
    ++position;
    const float u = RandomStreams::toUniform(state);
    const int n = static_cast<int>(static_cast<float>(cycles * 100) * u);
    state = jumped(state, n);
    position += n;
    positions.push_back(position);
  }
  return positions;
}

std::vector<std::pair<std::int64_t, std::int64_t>> drawnRanges(int cycles, int years, bool measured) {
  RandomStreams streams;
  streams.seedStreams();
  streams.resetSlots();
  streams.shuffleSlots();
  const std::vector<std::int64_t> positions = warmUpPositions(cycles);
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  for (int slot = 1; slot <= RandomStreams::kSlotCount; ++slot) {
    const std::int64_t draws = drawsPerDay(slot, measured) * kDaysPerYear * years;
    if (draws == 0) continue;
    const std::int64_t p = positions[static_cast<size_t>(streams.streamOfSlot(slot) - 1)];
    ranges.push_back({p + 1, p + draws});
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

std::vector<int> nonOverlappingCycles(int members, int years, bool measured) {
  std::vector<int> chosen;
  std::vector<std::pair<std::int64_t, std::int64_t>> taken;
  for (int c = kLargestCycles; c >= 1 && static_cast<int>(chosen.size()) < members; --c) {
    const auto ranges = drawnRanges(c, years, measured);
    const bool free = std::none_of(ranges.begin(), ranges.end(), [&](const auto& r) {
      return std::any_of(taken.begin(), taken.end(),
                         [&](const auto& t) { return r.first <= t.second && t.first <= r.second; });
    });
    if (!free) continue;
    chosen.push_back(c);
    taken.insert(taken.end(), ranges.begin(), ranges.end());
  }
  return chosen;
}

void writeEnsemble(const std::string& directory, int members, const std::string& run, std::ostream& out) {
  namespace fs = std::filesystem;
  if (members < 1 || members > kMaxMembers) throw StatsError("an ensemble has 1 to 99 members");
  const ListNames lists = readFileList(directory);
  std::vector<RunEntry> runs = readRunControl(directory);
  auto chosen = std::find_if(runs.begin(), runs.end(), [&](const RunEntry& r) { return run.empty() || r.name == run; });
  if (chosen == runs.end())
    throw StatsError(directory + "/KOVARUN.DAT: " + (run.empty() ? std::string("no run") : "no run named " + run));
  const RunEntry base = *chosen;
  const std::string siteListPath = (fs::path(directory) / lists.site).string();
  const std::vector<ListEntry> siteList = readStationList(siteListPath);
  const auto siteName = findEntry(siteList, base.site);
  if (!siteName)
    throw StatsError(siteListPath + ": no site number " + std::to_string(base.site) + " (run " + base.name + ")");
  const std::string sitePath = (fs::path(directory) / *siteName).string();
  std::vector<std::string> site = readInputLines(sitePath);
  if (site.size() < 5) throw inputError(sitePath, static_cast<int>(site.size()) + 1, "the site file ends before line 5");
  const int years = siteField(sitePath, site[3], kYearsColumn, "years");
  const bool measured = siteField(sitePath, site[3], kInputCodeColumn, "input-variables code") > 0;
  siteField(sitePath, site[3], kCyclesColumn, "generator cycles");
  if (years < 1) throw inputError(sitePath, 4, "the run simulates no year");

  const std::vector<int> cycles = nonOverlappingCycles(members, years, measured);
  if (static_cast<int>(cycles.size()) < members)
    throw StatsError("at most " + std::to_string(cycles.size()) + (cycles.size() == 1 ? " member" : " members") +
                     " of " + std::to_string(years) +
                     "-year runs fit without sharing random numbers (the generator cycles reach about 9 million "
                     "numbers of the master stream); ask for fewer members or fewer years");

  // Site files and list entries.
  int nextNumber = 0;
  for (const ListEntry& e : siteList) nextNumber = std::max(nextNumber, e.number);
  std::vector<std::string> listLines = readInputLines(siteListPath);
  std::vector<RunEntry> memberRuns;
  for (int k = 1; k <= members; ++k) {
    const std::string file = numbered(*siteName, k, kFileNameLength);
    checkListName(file, "member site file name");
    std::vector<std::string> lines = site;
    std::string& parameters = lines[3];
    if (parameters.size() < kCyclesColumn + kFieldWidth) parameters.resize(kCyclesColumn + kFieldWidth, ' ');
    std::string field;
    appendInteger(field, cycles[static_cast<size_t>(k - 1)], static_cast<int>(kFieldWidth));
    parameters.replace(kCyclesColumn, kFieldWidth, field);
    writeFileAtomically((fs::path(directory) / file).string(), text(lines));
    int number = 0;
    for (const ListEntry& e : siteList)
      if (e.fileName == file) number = e.number;
    if (number == 0) {
      number = ++nextNumber;
      listLines.push_back(std::to_string(number) + " " + file);
    }
    RunEntry member = base;
    member.name = memberRunName(base.name, k);
    member.site = number;
    memberRuns.push_back(member);
    out << "member " << member.name << ": generator cycles " << cycles[static_cast<size_t>(k - 1)] << ", site file "
        << file << " (site " << number << ")\n";
  }
  chosen = runs.erase(chosen);
  runs.insert(chosen, memberRuns.begin(), memberRuns.end());
  writeFileAtomically(siteListPath, text(listLines));
  writeFileAtomically((fs::path(directory) / "KOVARUN.DAT").string(), formatRunControl(runs));
  out << "wrote " << members << " member runs in place of run " << base.name << " to " << directory << "/KOVARUN.DAT\n";
}

}  // namespace kova::stats

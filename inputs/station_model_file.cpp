#include "inputs/station_model_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <span>

#include "inputs/model_entry_values.h"
#include "inputs/station_occurrence_entries.h"
#include "inputs/station_rainfall_entries.h"
#include "records/residual_dependence.h"

namespace kova {
namespace {

using model_entries::kSeasonNames;
static_assert(std::size(model_entries::kSeasonNames) == kModelSeasons);
constexpr const char* kMonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Written correlations are rounded: a lag-0 matrix may miss symmetry and its
// unit diagonal by this much.
constexpr float kRoundingSlack = 5e-4f;

enum class Group { kTemperatures, kRadiation, kCorrelations, kLowFrequency, kRainfall, kOccurrence };
const char* groupName(Group g) {
  switch (g) {
    case Group::kTemperatures: return "temperature";
    case Group::kRadiation: return "radiation";
    case Group::kCorrelations: return "correlation";
    case Group::kLowFrequency: return "low-frequency";
    case Group::kRainfall: return "rainfall amount";
    case Group::kOccurrence: return "occurrence";
  }
  return "";
}

// The monthly entries: where each goes, and whether it is a deviation.
enum class Variable { kTmax, kTmin, kRadiation };
struct MonthlyEntry {
  const char* keyword;
  Variable variable;
  MonthlyValues WetDryMoments::*field;
  bool deviation;
};
constexpr MonthlyEntry kMonthlyEntries[] = {
    {"TMAX-WET", Variable::kTmax, &WetDryMoments::wetMean, false},
    {"TMAX-DRY", Variable::kTmax, &WetDryMoments::dryMean, false},
    {"SDMX-WET", Variable::kTmax, &WetDryMoments::wetStdDev, true},
    {"SDMX-DRY", Variable::kTmax, &WetDryMoments::dryStdDev, true},
    {"TMIN-WET", Variable::kTmin, &WetDryMoments::wetMean, false},
    {"TMIN-DRY", Variable::kTmin, &WetDryMoments::dryMean, false},
    {"SDMN-WET", Variable::kTmin, &WetDryMoments::wetStdDev, true},
    {"SDMN-DRY", Variable::kTmin, &WetDryMoments::dryStdDev, true},
    {"RAD-WET", Variable::kRadiation, &WetDryMoments::wetMean, false},
    {"RAD-DRY", Variable::kRadiation, &WetDryMoments::dryMean, false},
    {"SDRAD-WET", Variable::kRadiation, &WetDryMoments::wetStdDev, true},
    {"SDRAD-DRY", Variable::kRadiation, &WetDryMoments::dryStdDev, true},
};

// The low-frequency entries: the three persistences, and each process's
// monthly deviations.
constexpr const char* kPersistenceKeyword = "LOWFREQ-AR1";
constexpr const char* kLowFrequencyKeywords[3] = {"LOWFREQ-TMAX", "LOWFREQ-TMIN", "LOWFREQ-PRCP"};

Group groupOf(Variable v) { return v == Variable::kRadiation ? Group::kRadiation : Group::kTemperatures; }

using model_entries::shown;

std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

class Reader {
 public:
  Reader(InputFile& file, StationModelNotes* notes) : file_(file), notes_(notes) {}

  StationModel read() {
    file_.rewind();
    std::string_view record;
    if (!file_.nextRecord(record) || trimmed(record) != kStationModelHeader)
      file_.stopAtLine(1, std::string("not a station model file: the first line is not '") + kStationModelHeader +
                              "'");
    while (file_.nextRecord(record)) entry(file_.lineNumber(), record);
    if (seen_.empty()) file_.stopAtLine(file_.failingLineNumber(), "the station model file holds no entry");
    completeGroups();
    checkTemperatures();
    checkRadiation();
    return model_;
  }

 private:
  static std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
  }

  [[noreturn]] void stop(long line, const std::string& what) const { file_.stopAtLine(line, what); }

  void entry(long line, std::string_view record) {
    if (const size_t hash = record.find('#'); hash != std::string_view::npos) record = record.substr(0, hash);
    std::vector<std::string_view> words = wordsOf(record);
    if (words.empty()) return;
    std::string keyword(words[0]);
    std::span<const std::string_view> values(words.data() + 1, words.size() - 1);
    for (const MonthlyEntry& m : kMonthlyEntries)
      if (keyword == m.keyword) return monthly(line, m, values);
    if (keyword == "LAG0" || keyword == "LAG1") return matrix(line, keyword, values);
    if (keyword == kPersistenceKeyword) return persistence(line, values);
    for (size_t k = 0; k < 3; ++k)
      if (keyword == kLowFrequencyKeywords[k]) return lowFrequencyDeviations(line, k, values);
    if (keyword == kAmountsKeyword) return amounts(line, values);
    if (keyword == kOccurrenceKeyword) return occurrence(line, values);
    stop(line, "unknown entry '" + keyword + "'");
  }

  void firstTime(long line, const std::string& key, Group group) {
    auto [at, inserted] = seen_.emplace(key, line);
    if (!inserted) stop(line, key + " is given again (first on line " + std::to_string(at->second) + ")");
    if (!groupLine_.count(group)) groupLine_[group] = line;
  }

  float number(long line, const std::string& key, std::string_view text) const {
    float x = 0.0f;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(x))
      stop(line, key + ": '" + std::string(text) + "' is not a finite number");
    return x;
  }

  void monthly(long line, const MonthlyEntry& m, std::span<const std::string_view> values) {
    const std::string key = m.keyword;
    firstTime(line, key, groupOf(m.variable));
    if (values.size() != 12)
      stop(line, key + " holds " + std::to_string(values.size()) + " values, not 12 (one a month)");
    std::optional<WetDryMoments>& target = momentsOf(m.variable);
    if (!target) target.emplace();
    MonthlyValues& v = (*target).*(m.field);
    for (int month = 1; month <= 12; ++month) {
      v[month] = number(line, key, values[static_cast<size_t>(month - 1)]);
      if (m.deviation && !(v[month] > 0.0f))
        stop(line, key + " " + kMonthNames[month - 1] + " is " + shown(v[month]) +
                       ": a standard deviation must be above 0");
    }
    lines_[key] = line;
    if (notes_) notes_->entries.push_back("line " + std::to_string(line) + ": " + key + " (12 monthly values)");
  }

  std::optional<WetDryMoments>& momentsOf(Variable v) {
    switch (v) {
      case Variable::kTmax: return model_.tmax;
      case Variable::kTmin: return model_.tmin;
      case Variable::kRadiation: return model_.radiation;
    }
    return model_.radiation;
  }

  void matrix(long line, const std::string& keyword, std::span<const std::string_view> values) {
    if (values.empty()) stop(line, keyword + " names no season (DJF, MAM, JJA or SON)");
    int season = -1;
    for (int s = 0; s < kModelSeasons; ++s)
      if (values[0] == kSeasonNames[s]) season = s;
    if (season < 0) stop(line, keyword + ": '" + std::string(values[0]) + "' is not a season (DJF, MAM, JJA or SON)");
    const std::string key = keyword + " " + kSeasonNames[season];
    firstTime(line, key, Group::kCorrelations);
    if (values.size() != 10)
      stop(line, key + " holds " + std::to_string(values.size() - 1) + " values, not 9 (three rows of three)");
    if (!model_.correlations) model_.correlations.emplace();
    ResidualCorrelations& c = (*model_.correlations)[static_cast<size_t>(season)];
    ResidualMatrix& m = keyword == "LAG0" ? c.lag0 : c.lag1;
    for (int k = 0; k < 9; ++k) {
      float& x = m[static_cast<size_t>(k / 3)][static_cast<size_t>(k % 3)];
      x = number(line, key, values[static_cast<size_t>(k + 1)]);
      if (!(x >= -1.0f && x <= 1.0f)) stop(line, key + ": correlation " + shown(x) + " is outside -1 to 1");
    }
    if (keyword == "LAG0") {
      model_.lag0Lines[static_cast<size_t>(season)] = line;
      for (size_t i = 0; i < 3; ++i) {
        if (std::fabs(m[i][i] - 1.0f) > kRoundingSlack)
          stop(line, key + ": diagonal value " + shown(m[i][i]) + " is not 1 (a variable's correlation with itself)");
        m[i][i] = 1.0f;
        for (size_t j = i + 1; j < 3; ++j)
          if (std::fabs(m[i][j] - m[j][i]) > kRoundingSlack)
            stop(line, key + ": not symmetric (row " + std::to_string(i + 1) + " column " + std::to_string(j + 1) +
                           " is " + shown(m[i][j]) + ", row " + std::to_string(j + 1) + " column " +
                           std::to_string(i + 1) + " is " + shown(m[j][i]) + ")");
      }
    }
    if (notes_) notes_->entries.push_back("line " + std::to_string(line) + ": " + key + " (3 x 3 correlations)");
  }

  LowFrequency& lowFrequency() {
    if (!model_.lowFrequency) model_.lowFrequency.emplace();
    return *model_.lowFrequency;
  }

  void persistence(long line, std::span<const std::string_view> values) {
    const std::string key = kPersistenceKeyword;
    firstTime(line, key, Group::kLowFrequency);
    if (values.size() != 3)
      stop(line, key + " holds " + std::to_string(values.size()) + " values, not 3 (Tmax, Tmin, precipitation)");
    for (size_t k = 0; k < 3; ++k) {
      const float phi = number(line, key, values[k]);
      if (!(phi >= 0.0f && phi < 1.0f))
        stop(line, key + ": persistence " + shown(phi) + " is outside 0 to 1 (1 excluded)");
      lowFrequency().persistence[k] = phi;
    }
    if (notes_) notes_->entries.push_back("line " + std::to_string(line) + ": " + key + " (3 persistences)");
  }

  void lowFrequencyDeviations(long line, size_t k, std::span<const std::string_view> values) {
    const std::string key = kLowFrequencyKeywords[k];
    firstTime(line, key, Group::kLowFrequency);
    if (values.size() != 12)
      stop(line, key + " holds " + std::to_string(values.size()) + " values, not 12 (one a month)");
    MonthlyValues& v = lowFrequency().stdDev[k];
    for (int month = 1; month <= 12; ++month) {
      v[month] = number(line, key, values[static_cast<size_t>(month - 1)]);
      if (!(v[month] >= 0.0f))
        stop(line, key + " " + kMonthNames[month - 1] + " is " + shown(v[month]) +
                       ": a standard deviation cannot be negative");
    }
    if (notes_) notes_->entries.push_back("line " + std::to_string(line) + ": " + key + " (12 monthly values)");
  }

  void amounts(long line, std::span<const std::string_view> values) {
    if (!model_.rainfall) model_.rainfall.emplace();
    int season = -1;
    const std::string error = readAmountsEntry(values, *model_.rainfall, season);
    if (season >= 0) {
      firstTime(line, std::string(kAmountsKeyword) + " " + kSeasonNames[season], Group::kRainfall);
      model_.rainfall->lines[static_cast<size_t>(season)] = line;
    }
    if (!error.empty()) stop(line, error);
    if (notes_)
      notes_->entries.push_back("line " + std::to_string(line) + ": " + kAmountsKeyword + " " +
                                formatAmountsEntry(model_.rainfall->seasons[static_cast<size_t>(season)], season));
  }

  void occurrence(long line, std::span<const std::string_view> values) {
    if (!model_.occurrence) model_.occurrence.emplace();
    int season = -1;
    const std::string error = readOccurrenceEntry(values, *model_.occurrence, season);
    if (season >= 0) {
      firstTime(line, std::string(kOccurrenceKeyword) + " " + kSeasonNames[season], Group::kOccurrence);
      model_.occurrence->lines[static_cast<size_t>(season)] = line;
    }
    if (!error.empty()) stop(line, error);
    if (notes_)
      notes_->entries.push_back(
          "line " + std::to_string(line) + ": " + kOccurrenceKeyword + " " +
          formatOccurrenceEntry(model_.occurrence->seasons[static_cast<size_t>(season)], season));
  }

  // A group is given whole or not at all.
  void completeGroups() {
    std::map<Group, std::vector<std::string>> keys;
    for (const MonthlyEntry& m : kMonthlyEntries) keys[groupOf(m.variable)].push_back(m.keyword);
    for (const char* lag : {"LAG0", "LAG1"})
      for (const char* season : kSeasonNames) keys[Group::kCorrelations].push_back(std::string(lag) + " " + season);
    keys[Group::kLowFrequency].push_back(kPersistenceKeyword);
    for (const char* key : kLowFrequencyKeywords) keys[Group::kLowFrequency].push_back(key);
    for (const char* season : kSeasonNames) keys[Group::kRainfall].push_back(std::string(kAmountsKeyword) + " " + season);
    for (const char* season : kSeasonNames)
      keys[Group::kOccurrence].push_back(std::string(kOccurrenceKeyword) + " " + season);
    for (const auto& [group, line] : groupLine_)
      for (const std::string& key : keys[group])
        if (!seen_.count(key))
          stop(line, std::string("the ") + groupName(group) + " entries are given in part: " + key +
                         " is missing (a group is given whole or not at all)");
    if (groupLine_.count(Group::kLowFrequency) && !groupLine_.count(Group::kTemperatures))
      stop(groupLine_[Group::kLowFrequency],
           "the low-frequency entries perturb the fitted temperatures: the temperature entries are missing");
  }

  void checkTemperatures() {
    if (!model_.tmax) return;
    const WetDryMoments& x = *model_.tmax;
    const WetDryMoments& n = *model_.tmin;
    for (int month = 1; month <= 12; ++month) {
      if (n.wetMean[month] > x.wetMean[month])
        stop(lines_["TMIN-WET"], std::string("TMIN-WET ") + kMonthNames[month - 1] + " " + shown(n.wetMean[month]) +
                                     " is above TMAX-WET " + shown(x.wetMean[month]));
      if (n.dryMean[month] > x.dryMean[month])
        stop(lines_["TMIN-DRY"], std::string("TMIN-DRY ") + kMonthNames[month - 1] + " " + shown(n.dryMean[month]) +
                                     " is above TMAX-DRY " + shown(x.dryMean[month]));
    }
  }

  void checkRadiation() {
    if (!model_.radiation) return;
    for (const char* key : {"RAD-WET", "RAD-DRY"}) {
      const MonthlyValues& v = key[4] == 'W' ? model_.radiation->wetMean : model_.radiation->dryMean;
      for (int month = 1; month <= 12; ++month)
        if (v[month] < 0.0f)
          stop(lines_[key], std::string(key) + " " + kMonthNames[month - 1] + " is " + shown(v[month]) +
                                ": radiation cannot be negative");
    }
  }

  InputFile& file_;
  StationModelNotes* notes_;
  StationModel model_;
  std::map<std::string, long> seen_;   // entry -> its line
  std::map<std::string, long> lines_;  // monthly entry -> its line
  std::map<Group, long> groupLine_;    // the first line of each group given
};

}  // namespace

std::string stationModelFileName(const std::string& statisticsFileName) {
  return statisticsFileName + kStationModelSuffix;
}

StationModel readStationModel(InputFile& file, StationModelNotes* notes) {
  StationModel model = Reader(file, notes).read();
  if (notes) {
    std::vector<StationModelNotes::Repair> repairs = correlationRepairs(model);
    notes->repairs.insert(notes->repairs.end(), repairs.begin(), repairs.end());
  }
  return model;
}

std::vector<StationModelNotes::Repair> correlationRepairs(const StationModel& model) {
  std::vector<StationModelNotes::Repair> repairs;
  if (!model.correlations) return repairs;
  for (int s = 0; s < kModelSeasons; ++s) {
    const ResidualCorrelations& c = (*model.correlations)[static_cast<size_t>(s)];
    const ResidualAutoregression ar = residualAutoregression(c.lag0, c.lag1);
    if (!ar.repaired()) continue;
    std::string what = std::string("season ") + kSeasonNames[s] + ": the correlations are inconsistent and are repaired:";
    if (ar.lag0Shrinkage > 0.0f)
      what += " lag-0 matrix not positive definite, shrunk by " + shown(ar.lag0Shrinkage) + " towards the identity;";
    if (ar.lag1Shrinkage > 0.0f)
      what += " lag-1 matrix too strong for the lag-0 one, shrunk by " + shown(ar.lag1Shrinkage) + " towards 0;";
    what.pop_back();
    repairs.push_back({model.lag0Lines[static_cast<size_t>(s)], what});
  }
  return repairs;
}

}  // namespace kova

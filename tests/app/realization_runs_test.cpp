// Realizations as a user runs them: the bytes of runs without one, the
// independence of ensemble members, the statistics of the PCG32 family, and
// the measured number of draws a day against the budget the segments are
// sized by.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "generator/daily_loop.h"
#include "generator/parameter_preparation.h"
#include "generator/realizations.h"
#include "generator/stream_positions.h"
#include "inputs/monthly_statistics.h"
#include "inputs/site_lines.h"
#include "inputs/wind_file.h"
#include "records/calendar.h"
#include "support/memory_run.h"
#include "support/run_directory.h"

namespace kova::testing {
namespace {

const std::filesystem::path kExamples = KOVA_EXAMPLES_DIR;

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(RealizationRuns, ZeroNoneOrTextAfterTheWindNumberGiveTheBytesOfToday) {
  auto outputsOf = [](const std::string& record) {
    MemoryFileSystem files;
    loadDirectory(files, kExamples / "minimal");
    files.add("KOVARUN.DAT", crlf({record, "'STOP' 0 0 0"}));
    const RunDirectory::Result result = runInMemory(files);
    EXPECT_EQ(result.exitStatus, 0) << record << ": " << result.standardError;
    return files.content("FARM1.DLY") + maskRunTimes(files.content("FARM1.OUT"));
  };
  const std::string today = outputsOf("'FARM1' 1 1 1");
  for (const char* record : {"'FARM1' 1 1 1 0", "'FARM1' 1 1 1,0,MINSTD", "'FARM1' 1 1 1 / 7 PCG32",
                             "'FARM1' 1 1 1   irrigated plot, north"})
    EXPECT_EQ(outputsOf(record), today) << record;
  EXPECT_NE(outputsOf("'FARM1' 1 1 1 1"), today);
}

// The daily values of one run's .DLY.
struct Series {
  std::vector<int> dayOfYear;
  std::vector<int> year;
  std::vector<double> tmax;
  std::vector<double> wet;  // 1 on a wet day
};

Series seriesOf(const std::string& dly) {
  Series s;
  size_t start = 0;
  while (start < dly.size()) {
    size_t end = dly.find("\r\n", start);
    if (end == std::string::npos) end = dly.size();
    const std::string line = dly.substr(start, end - start);
    start = end + 2;
    const int year = std::stoi(line.substr(2, 4));
    const int month = std::stoi(line.substr(6, 4));
    const int day = std::stoi(line.substr(10, 4));
    s.year.push_back(year);
    s.dayOfYear.push_back(kMonthStart(month) + day - 1 + (month > 2 && leapFreeOf(year, 0) == 0 ? 1 : 0));
    s.tmax.push_back(std::stod(line.substr(20, 6)));
    s.wet.push_back(std::stod(line.substr(32, 6)) > 0.0 ? 1.0 : 0.0);
  }
  return s;
}

// Runs in memory and returns every run's .DLY text.
std::vector<std::string> dailyFiles(const std::vector<std::string>& records, int years) {
  MemoryFileSystem files;
  loadDirectory(files, kExamples / "seattle-uncalibrated");
  std::string site = files.content("SEATTLE.SIT");
  const size_t line4 = site.find('\n', site.find('\n', site.find('\n') + 1) + 1) + 1;
  char field[5];
  std::snprintf(field, sizeof field, "%4d", years);
  site.replace(line4, 4, field);
  files.add("SEATTLE.SIT", site);
  std::vector<std::string> runs = records;
  runs.push_back("'STOP' 0 0 0");
  files.add("KOVARUN.DAT", crlf(runs));
  const RunDirectory::Result result = runInMemory(files);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  std::vector<std::string> out;
  for (const std::string& r : records) out.push_back(files.content(r.substr(1, r.find('\'', 1) - 1) + ".DLY"));
  return out;
}

// `members` runs of `years` years of the Seattle example, realizations 1..,
// in one process.
std::vector<Series> ensemble(int members, int years, const char* family) {
  std::vector<std::string> runs;
  for (int m = 1; m <= members; ++m)
    runs.push_back("'M" + std::to_string(m) + "' 1 1 1 " + std::to_string(m) + " " + family);
  std::vector<Series> out;
  for (const std::string& dly : dailyFiles(runs, years)) out.push_back(seriesOf(dly));
  return out;
}

// Each value minus the mean of its day of the year over all members: what
// is left once the shared seasonal cycle is removed.
std::vector<std::vector<double>> anomalies(const std::vector<Series>& members, std::vector<double> Series::*values) {
  std::vector<double> sum(367, 0.0), count(367, 0.0);
  for (const Series& s : members)
    for (size_t t = 0; t < s.dayOfYear.size(); ++t) {
      sum[static_cast<size_t>(s.dayOfYear[t])] += (s.*values)[t];
      count[static_cast<size_t>(s.dayOfYear[t])] += 1.0;
    }
  std::vector<std::vector<double>> out;
  for (const Series& s : members) {
    std::vector<double> a(s.dayOfYear.size());
    for (size_t t = 0; t < a.size(); ++t) {
      const auto d = static_cast<size_t>(s.dayOfYear[t]);
      a[t] = (s.*values)[t] - sum[d] / count[d];
    }
    out.push_back(std::move(a));
  }
  return out;
}

using Complex = std::complex<double>;

void fft(std::vector<Complex>& a, bool inverse) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = 2.0 * M_PI / static_cast<double>(len) * (inverse ? 1.0 : -1.0);
    const Complex w(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      Complex v(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k, v *= w) {
        const Complex x = a[i + k];
        const Complex y = a[i + k + len / 2] * v;
        a[i + k] = x + y;
        a[i + k + len / 2] = x - y;
      }
    }
  }
}

// The largest |correlation| of members i and j over lags -maxLag..maxLag,
// (sum over t of a_i(t) a_j(t + lag)) / (n sd_i sd_j), for every pair.
double largestCrossCorrelation(const std::vector<std::vector<double>>& a, int maxLag) {
  const size_t n = a.front().size();
  size_t size = 1;
  while (size < n + static_cast<size_t>(maxLag)) size <<= 1;
  std::vector<std::vector<Complex>> spectra;
  std::vector<double> sd;
  for (const auto& x : a) {
    double ss = 0.0;
    for (double v : x) ss += v * v;
    sd.push_back(std::sqrt(ss / static_cast<double>(n)));
    std::vector<Complex> f(size);
    for (size_t t = 0; t < n; ++t) f[t] = x[t];
    fft(f, false);
    spectra.push_back(std::move(f));
  }
  double largest = 0.0;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = i + 1; j < a.size(); ++j) {
      std::vector<Complex> c(size);
      for (size_t k = 0; k < size; ++k) c[k] = std::conj(spectra[i][k]) * spectra[j][k];
      fft(c, true);
      const double scale = static_cast<double>(size) * static_cast<double>(n) * sd[i] * sd[j];
      for (int lag = -maxLag; lag <= maxLag; ++lag) {
        const size_t k = lag >= 0 ? static_cast<size_t>(lag) : size - static_cast<size_t>(-lag);
        largest = std::max(largest, std::abs(c[k].real()) / scale);
      }
    }
  return largest;
}

double correlation(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double mx = 0, my = 0;
  for (size_t k = 0; k < x.size(); ++k) mx += x[k] / n, my += y[k] / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    sxy += (x[k] - mx) * (y[k] - my);
    sxx += (x[k] - mx) * (x[k] - mx);
    syy += (y[k] - my) * (y[k] - my);
  }
  return sxy / std::sqrt(sxx * syy);
}

class MemberIndependence : public ::testing::TestWithParam<const char*> {};

TEST_P(MemberIndependence, NoPairOfMembersCorrelatesAtAnyLagUpTo2000Days) {
  const std::vector<Series> members = ensemble(20, 100, GetParam());
  const double wet = largestCrossCorrelation(anomalies(members, &Series::wet), 2000);
  const double tmax = largestCrossCorrelation(anomalies(members, &Series::tmax), 2000);
  std::printf("largest |cross-correlation| at lags -2000..2000, 190 pairs: wet/dry %.4f, Tmax %.4f\n", wet, tmax);
  EXPECT_LT(wet, 0.04);
  EXPECT_LT(tmax, 0.04);

  // Yearly wet-day counts of two members: independent, so the pairs'
  // correlations scatter around 0 with a standard error of 1/sqrt(99).
  std::vector<std::vector<double>> counts;
  for (const Series& s : members) {
    std::vector<double> c(100, 0.0);
    for (size_t t = 0; t < s.year.size(); ++t) c[static_cast<size_t>(s.year[t] - s.year.front())] += s.wet[t];
    counts.push_back(c);
  }
  double sum = 0.0, largest = 0.0;
  int pairs = 0;
  for (size_t i = 0; i < counts.size(); ++i)
    for (size_t j = i + 1; j < counts.size(); ++j) {
      const double r = correlation(counts[i], counts[j]);
      sum += r;
      largest = std::max(largest, std::abs(r));
      ++pairs;
    }
  const double se = 1.0 / std::sqrt(99.0);
  std::printf("yearly wet-day counts: mean correlation %.4f over %d pairs, largest |r| %.3f\n", sum / pairs, pairs,
              largest);
  EXPECT_LT(std::abs(sum / pairs), 3.0 * se / std::sqrt(static_cast<double>(pairs)));
  EXPECT_LT(largest, 4.0 * se);
}

INSTANTIATE_TEST_SUITE_P(Families, MemberIndependence, ::testing::Values("MINSTD", "PCG32"));

// Monthly statistics per year of an ensemble: the values whose means two
// ensembles (or an ensemble and a long run) must share.
// values[q][month]: q 0 precipitation, 1 wet days, 2 mean Tmax.
struct YearlyMonthly {
  std::vector<double> values[3][12];
};
constexpr const char* kQuantityNames[] = {"precipitation", "wet days", "Tmax"};

YearlyMonthly yearlyMonthly(const std::vector<std::string>& dlys) {
  YearlyMonthly y;
  for (const std::string& dly : dlys) {
    double p[12] = {}, w[12] = {}, t[12] = {}, n[12] = {};
    int currentYear = -1;
    auto flush = [&] {
      if (currentYear < 0) return;
      for (int k = 0; k < 12; ++k)
        if (n[k] > 0) {
          y.values[0][k].push_back(p[k]);
          y.values[1][k].push_back(w[k]);
          y.values[2][k].push_back(t[k] / n[k]);
        }
      std::fill(p, p + 12, 0.0), std::fill(w, w + 12, 0.0), std::fill(t, t + 12, 0.0), std::fill(n, n + 12, 0.0);
    };
    size_t start = 0;
    while (start < dly.size()) {
      const size_t end = dly.find("\r\n", start);
      const std::string line = dly.substr(start, end - start);
      start = end + 2;
      const int year = std::stoi(line.substr(2, 4));
      if (year != currentYear) flush(), currentYear = year;
      const int month = std::stoi(line.substr(6, 4)) - 1;
      const double rain = std::stod(line.substr(32, 6));
      p[month] += rain;
      w[month] += rain > 0.0 ? 1.0 : 0.0;
      t[month] += std::stod(line.substr(20, 6));
      n[month] += 1.0;
    }
    flush();
  }
  return y;
}

double mean(const std::vector<double>& x) {
  double s = 0.0;
  for (double v : x) s += v;
  return s / static_cast<double>(x.size());
}
double varianceOfMean(const std::vector<double>& x) {
  const double m = mean(x);
  double s = 0.0;
  for (double v : x) s += (v - m) * (v - m);
  return s / static_cast<double>(x.size() - 1) / static_cast<double>(x.size());
}

// Within `sigmas` standard errors of the difference of the two means.
void expectSameMeans(const YearlyMonthly& a, const YearlyMonthly& b, double sigmas, const char* what) {
  double worst = 0.0;
  for (int q = 0; q < 3; ++q)
    for (int m = 0; m < 12; ++m) {
      const char* name = kQuantityNames[q];
      const std::vector<double>& x = a.values[q][m];
      const std::vector<double>& y = b.values[q][m];
      const double z = (mean(x) - mean(y)) / std::sqrt(varianceOfMean(x) + varianceOfMean(y));
      worst = std::max(worst, std::abs(z));
      EXPECT_LT(std::abs(z), sigmas) << what << ": " << name << " of month " << m + 1 << ": " << mean(x) << " against "
                                     << mean(y);
    }
  std::printf("%s: largest difference of 36 monthly means %.2f standard errors\n", what, worst);
}

TEST(RealizationRuns, EnsembleMeansEqualALongRunsAndBothFamiliesAgree) {
  std::vector<std::string> minstdRecords, pcgRecords;
  for (int m = 1; m <= 20; ++m) {
    minstdRecords.push_back("'M" + std::to_string(m) + "' 1 1 1 " + std::to_string(m));
    pcgRecords.push_back("'P" + std::to_string(m) + "' 1 1 1 " + std::to_string(m) + " PCG32");
  }
  const std::vector<std::string> minstd = dailyFiles(minstdRecords, 100);
  const std::vector<std::string> pcg = dailyFiles(pcgRecords, 100);
  const std::vector<std::string> longRun = dailyFiles({"'LONG' 1 1 1"}, 2000);
  const YearlyMonthly m = yearlyMonthly(minstd);
  const YearlyMonthly p = yearlyMonthly(pcg);
  const YearlyMonthly l = yearlyMonthly(longRun);
  // 36 comparisons each; beyond 4 standard errors by chance: about 1 in 500.
  expectSameMeans(m, l, 4.0, "20 MINSTD realizations against one 2000-year run");
  expectSameMeans(p, m, 4.0, "20 PCG32 realizations against 20 MINSTD realizations");
}

// Draws each stream makes per day, measured from the positions of its
// state, on generated days and on measured days that lack every value.
class AllMissing : public MeasuredDaySource {
 public:
  bool next(const SimulationClock&, MeasuredDay& day) override {
    day = MeasuredDay{0.0f, 0.0f, 0.0f, 999.0f, 0.0f, 0.0f};
    return true;
  }
};

class DrawCounter : public DaySink {
 public:
  explicit DrawCounter(const RandomStreams& streams) : streams_(streams) { take(); }
  void day(const SimulationClock&, const DailyWeather&) override {
    const std::array<std::int64_t, 9> before = positions_;
    take();
    for (size_t k = 0; k < 9; ++k) {
      const std::int64_t drawn = (positions_[k] - before[k] + minstd::kCycleLength) % minstd::kCycleLength;
      most[k] = std::max(most[k], drawn);
    }
    ++days;
  }
  void monthEnded(int, int) override {}
  void yearEnded(int) override {}
  std::array<std::int64_t, 9> most{};
  int days = 0;

 private:
  void take() {
    for (int k = 1; k <= 9; ++k) positions_[static_cast<size_t>(k - 1)] = minstd::positionOf(streams_.seed(k));
  }
  const RandomStreams& streams_;
  std::array<std::int64_t, 9> positions_{};
};

TEST(RealizationRuns, NoStreamDrawsMoreADayThanItsSegmentAllows) {
  auto state = std::make_unique<ModelState>();
  state->streams.resetSlots();
  state->streams.seedStreams();
  RunParameters run;
  SiteTitles titles;
  InputFile site((kExamples / "seattle-uncalibrated" / "SEATTLE.SIT").string());
  readTitles(site, titles);
  readRunParameters(site, run);
  readSiteCoordinates(site, state->station);
  run.years = 3;
  InputFile statistics((kExamples / "seattle-uncalibrated" / "SEATTLE.STA").string());
  readMonthlyStatistics(statistics, state->station);
  InputFile wind;
  openWindFile(wind, (kExamples / "seattle-uncalibrated" / "SEATTLE.WND").string());
  // Every variable taken from the measured file, so that each one missing
  // is drawn.
  prepareParameters(state->station, 2345, 0, state->streams, state->rainNormal);
  readWindSpeeds(wind, state->station);
  readWindDirections(wind, state->station);
  prepareStreams(state->streams, state->rainNormal, state->residualNormal, 0, {1, StreamFamily::kMinstd});

  std::array<std::int64_t, 9> generated{}, measured{};
  for (bool withMeasured : {false, true}) {
    auto copy = std::make_unique<ModelState>(*state);
    copy->streams.restoreSeeds();
    DrawCounter counter(copy->streams);
    AllMissing missing;
    runDailyLoop(*copy, run, withMeasured ? &missing : nullptr, counter);
    EXPECT_GE(counter.days, 3 * 365);
    (withMeasured ? measured : generated) = counter.most;
  }
  for (size_t k = 0; k < 9; ++k) {
    EXPECT_LE(generated[k], kDrawsPerDay[k]) << "stream " << k + 1;
    EXPECT_LE(measured[k], kDrawsPerDay[k]) << "stream " << k + 1;
  }
  // The residual stream's budget is reached: three updates on a measured
  // day that lacks temperatures, radiation and humidity.
  EXPECT_EQ(generated[1], 3);
  EXPECT_EQ(measured[1], 9);
  EXPECT_EQ(measured[0], 1);
}

}  // namespace
}  // namespace kova::testing

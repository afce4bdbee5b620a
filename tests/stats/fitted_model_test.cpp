#include "tools/stats/analysis/fitted_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "inputs/station_model_file.h"
#include "stats/tool_run.h"
#include "support/run_directory.h"
#include "tools/stats/analysis/low_frequency_fit.h"
#include "tools/stats/analysis/sampling_errors.h"
#include "tools/stats/simulation/station_simulation.h"

namespace kova::stats {
namespace {

namespace fs = std::filesystem;
using kova::testing::RunDirectory;

// Known parameters of a synthetic station: a wet/dry chain, Tmax and Tmin
// by wet state (the same every month), residuals of a first-order
// autoregression with diagonal A and correlated innovations, and, when
// asked, monthly AR(1) shifts of both temperatures and a monthly factor of
// the amounts.
struct Truth {
  double pwd = 0.3, pww = 0.6;
  double tmaxWet = 15, tmaxDry = 20, tmaxWetSd = 2, tmaxDrySd = 3;
  double tminWet = 8, tminDry = 5, tminWetSd = 2, tminDrySd = 2.5;
  double a1 = 0.7, a2 = 0.5, innovationCorrelation = 0.6;
  double shiftSd = 0, shiftPersistence = 0.5, amountFactorSd = 0;
  double meanAmount = 6;
  // The stationary lag-0 correlation of the two residuals, and lag 1 = A M0.
  double lag0() const {
    return innovationCorrelation * std::sqrt((1 - a1 * a1) * (1 - a2 * a2)) / (1 - a1 * a2);
  }
};

class Random {
 public:
  explicit Random(std::uint64_t seed) : s_(seed) {}
  double uniform() {
    s_ = s_ * 6364136223846793005ull + 1442695040888963407ull;
    return (static_cast<double>(s_ >> 11) + 0.5) / 9007199254740992.0;
  }
  double normal() { return std::sqrt(-2 * std::log(uniform())) * std::cos(2 * 3.141592653589793 * uniform()); }

 private:
  std::uint64_t s_;
};

ObservedSeries synthetic(const Truth& t, int years, std::uint64_t seed) {
  Random r(seed);
  ObservedSeries s;
  s.source = "synthetic";
  bool wet = false;
  double z1 = 0, z2 = 0, u1 = r.normal(), u2 = r.normal(), u3 = r.normal();
  int month = 0;
  for (Date d{1971, 1, 1}; d.year < 1971 + years; d = nextDate(d)) {
    if (d.month != month) {
      month = d.month;
      const double c = std::sqrt(1 - t.shiftPersistence * t.shiftPersistence);
      u1 = t.shiftPersistence * u1 + c * r.normal();
      u2 = t.shiftPersistence * u2 + c * r.normal();
      u3 = t.shiftPersistence * u3 + c * r.normal();
    }
    wet = r.uniform() < (wet ? t.pww : t.pwd);
    const double e1 = r.normal();
    const double e2 = t.innovationCorrelation * e1 + std::sqrt(1 - t.innovationCorrelation * t.innovationCorrelation) * r.normal();
    z1 = t.a1 * z1 + std::sqrt(1 - t.a1 * t.a1) * e1;
    z2 = t.a2 * z2 + std::sqrt(1 - t.a2 * t.a2) * e2;
    ObservedDay day;
    day.date = d;
    const double factor = std::max(0.1, 1 + t.amountFactorSd * u3);
    const double amount = wet ? std::max(0.2, -t.meanAmount * std::log(r.uniform())) * factor : 0.0;
    const double tmax = (wet ? t.tmaxWet + t.tmaxWetSd * z1 : t.tmaxDry + t.tmaxDrySd * z1) + t.shiftSd * u1;
    double tmin = (wet ? t.tminWet + t.tminWetSd * z2 : t.tminDry + t.tminDrySd * z2) + t.shiftSd * u2;
    tmin = std::min(tmin, tmax - 0.5);
    day.precipitation = static_cast<float>(std::round(amount * 10) / 10);
    if (wet && *day.precipitation < 0.1f) day.precipitation = 0.1f;
    day.tmax = static_cast<float>(std::round(tmax * 10) / 10);
    day.tmin = static_cast<float>(std::round(tmin * 10) / 10);
    s.days.push_back(day);
  }
  return s;
}

// The fit gives back the parameters the series was made from.
TEST(FittedModel, RecoversKnownParametersFromASyntheticSeries) {
  const Truth t;
  const StationModelFit fit = fitStationModel(synthetic(t, 30, 1));
  EXPECT_FALSE(fit.smoothed);
  // Each month rests on 30 months of persistent days (a standard error of
  // about 0.2 SD for a mean); the twelve together on twelve times as many.
  struct Case {
    const char* what;
    const MonthlyValues& fitted;
    double truth, sd;
    bool deviation;
  } cases[] = {
      {"Tmax wet mean", fit.model.tmax->wetMean, t.tmaxWet, t.tmaxWetSd, false},
      {"Tmax dry mean", fit.model.tmax->dryMean, t.tmaxDry, t.tmaxDrySd, false},
      {"Tmax wet SD", fit.model.tmax->wetStdDev, t.tmaxWetSd, t.tmaxWetSd, true},
      {"Tmax dry SD", fit.model.tmax->dryStdDev, t.tmaxDrySd, t.tmaxDrySd, true},
      {"Tmin wet mean", fit.model.tmin->wetMean, t.tminWet, t.tminWetSd, false},
      {"Tmin dry mean", fit.model.tmin->dryMean, t.tminDry, t.tminDrySd, false},
      {"Tmin wet SD", fit.model.tmin->wetStdDev, t.tminWetSd, t.tminWetSd, true},
      {"Tmin dry SD", fit.model.tmin->dryStdDev, t.tminDrySd, t.tminDrySd, true},
  };
  for (const Case& c : cases) {
    double sum = 0;
    for (int m = 1; m <= 12; ++m) {
      EXPECT_NEAR(c.fitted[m], c.truth, (c.deviation ? 0.12 : 0.25) * c.sd) << c.what << " month " << m;
      sum += double(c.fitted[m]);
    }
    EXPECT_NEAR(sum / 12, c.truth, (c.deviation ? 0.03 : 0.07) * c.sd) << c.what << ", the year";
  }
  // A season's correlations rest on some 2700 pairs of persistent days
  // (standard errors of 0.015 to 0.03); the four together on four times as many.
  struct Correlation {
    const char* what;
    int i, j;
    bool lag1;
    double truth;
  } correlations[] = {
      {"lag 0, Tmax with Tmin", 0, 1, false, t.lag0()},
      {"lag 1, Tmax", 0, 0, true, t.a1},
      {"lag 1, Tmin", 1, 1, true, t.a2},
      {"lag 1, Tmax with yesterday's Tmin", 0, 1, true, t.a1 * t.lag0()},
      {"lag 1, Tmin with yesterday's Tmax", 1, 0, true, t.a2 * t.lag0()},
  };
  for (const Correlation& k : correlations) {
    double sum = 0;
    for (int s = 0; s < kModelSeasons; ++s) {
      const ResidualCorrelations& c = (*fit.model.correlations)[static_cast<size_t>(s)];
      const double v = double((k.lag1 ? c.lag1 : c.lag0)[static_cast<size_t>(k.i)][static_cast<size_t>(k.j)]);
      EXPECT_NEAR(v, k.truth, 0.09) << k.what << ", season " << s;
      sum += v;
    }
    EXPECT_NEAR(sum / kModelSeasons, k.truth, 0.04) << k.what << ", the year";
  }
  EXPECT_FALSE(fit.model.radiation);
  EXPECT_FALSE(fit.model.lowFrequency);
}

// Residuals that depend on the day before's state (the dry day after rain
// is cooler) persist more than their standardized correlation says; the
// lag-1 matrix takes that part in, so a generator that draws residuals apart
// from the states keeps the observed anomalies' persistence.
TEST(FittedModel, LagOneKeepsThePersistenceTheStatesGive) {
  Truth t;
  t.a1 = 0.3;
  ObservedSeries s = synthetic(t, 30, 2);
  for (size_t i = 1; i < s.days.size(); ++i)
    if (*s.days[i - 1].precipitation > 0 && *s.days[i].precipitation == 0)
      s.days[i].tmax = *s.days[i].tmax - 3.0f, s.days[i].tmin = std::min(*s.days[i].tmin, *s.days[i].tmax - 0.5f);
  const StationModelFit fit = fitStationModel(s);
  // The plain correlation of the standardized residuals, for comparison.
  double sxy = 0, sxx = 0, syy = 0;
  auto z = [&](const ObservedDay& d) {
    const bool wet = *d.precipitation >= 0.1f;
    const WetDryMoments& x = *fit.model.tmax;
    const int m = d.date.month;
    return (double(*d.tmax) - double(wet ? x.wetMean[m] : x.dryMean[m])) / double(wet ? x.wetStdDev[m] : x.dryStdDev[m]);
  };
  for (size_t i = 1; i < s.days.size(); ++i)
    if (seasonOfCalendarMonth(s.days[i].date.month) == 1) {
      const double a = z(s.days[i]), b = z(s.days[i - 1]);
      sxy += a * b, sxx += a * a, syy += b * b;
    }
  const double plain = sxy / std::sqrt(sxx * syy);
  const float lag1 = (*fit.model.correlations)[1].lag1[0][0];
  EXPECT_GT(lag1, plain + 0.08) << "the states' part is taken in: " << lag1 << " against " << plain;
  EXPECT_LT(lag1, 0.9f);
}

std::vector<std::string> csvOf(const ObservedSeries& s) {
  std::vector<std::string> lines = {"date,precipitation,temp_max,temp_min,wind"};
  for (const ObservedDay& d : s.days) {
    char line[96];
    std::snprintf(line, sizeof line, "%s,%.1f,%.1f,%.1f,3.0", isoDate(d.date).c_str(),
                  static_cast<double>(*d.precipitation), static_cast<double>(*d.tmax), static_cast<double>(*d.tmin));
    lines.push_back(line);
  }
  return lines;
}

ToolRun initFitted(const RunDirectory& dir, const std::string& years) {
  return runTool({"init", (dir.path() / "station").string(), "--observed", (dir.path() / "obs.csv").string(),
                  "--name", "SYNTHETIC", "--latitude", "45", "--longitude", "10", "--elevation", "100", "--years",
                  years, "--model", "fitted", "--calibration-years", "300"});
}

// Below 10 complete years the low-frequency part is off, with a warning.
TEST(FittedModel, ShortRecordsFitNoLowFrequencyAndSaySo) {
  RunDirectory dir("fitted-short");
  Truth t;
  t.shiftSd = 1.0;
  dir.write("obs.csv", csvOf(synthetic(t, 6, 3)));
  const ToolRun r = initFitted(dir, "10");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("kova-stats: warning: low-frequency variability not fitted: the record has 6 complete years, "
                       "it needs 10"),
            std::string::npos)
      << r.err;
  InputFile file((dir.path() / "station" / "STATION.STA.FIT").string());
  EXPECT_FALSE(readStationModel(file).lowFrequency);
}

// On a 30-year record with year-to-year variability the daily model does
// not make, the fitted station's generated weather has the record's SDs of
// annual and monthly means (within 15%), on a realization the fit never used.
TEST(FittedModel, LowFrequencyGivesTheRecordsYearToYearVariability) {
  RunDirectory dir("fitted-long");
  Truth t;
  t.shiftSd = 0.9, t.shiftPersistence = 0.6, t.amountFactorSd = 0.3;
  const ObservedSeries observed = synthetic(t, 30, 4);
  dir.write("obs.csv", csvOf(observed));
  const ToolRun r = initFitted(dir, "10");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("low-frequency variability, fitted by simulation"), std::string::npos) << r.out;
  const fs::path at = dir.path() / "station";
  InputFile file((at / "STATION.STA.FIT").string());
  const StationModel model = readStationModel(file);
  ASSERT_TRUE(model.lowFrequency);
  const ObservedSeries generated = simulateStation(
      {(at / "STATION.SIT").string(), (at / "STATION.STA").string(), (at / "STATION.WND").string()}, 300,
      Realization{3, StreamFamily::kPcg32});
  const YearToYearVariability o = measureYearToYear(observed), g = measureYearToYear(generated);
  const char* names[3] = {"Tmax", "Tmin", "precipitation"};
  for (size_t k = 0; k < 3; ++k) {
    const double annualRatio = std::sqrt(g.annualVariance[k] / o.annualVariance[k]);
    EXPECT_NEAR(annualRatio, 1.0, 0.15) << names[k] << " annual";
    double so = 0, sg = 0;
    for (size_t m = 0; m < 12; ++m) so += std::sqrt(o.monthlyVariance[k][m]), sg += std::sqrt(g.monthlyVariance[k][m]);
    EXPECT_NEAR(sg / so, 1.0, 0.15) << names[k] << " monthly";
  }
}

// A 4-year record of a station whose months are all alike: the monthly
// statistics scatter by their sampling noise alone, which the shrinkage
// takes to the annual cycle. The calibrated station's generated weather
// keeps each month's wet days, PW/W and temperature moments within one
// observed standard error of the record's, on a realization the
// calibration never used, up to the noise of the runs themselves: four
// years give an error with 3 degrees of freedom, which is now and then a
// third of the true one, and then below what 300 calibration years and a
// 1000-year run can resolve. That noise, three SDs of the two runs, comes
// from the generated series' own errors.
TEST(FittedModel, ShortRecordsCalibratedMonthsStayWithinTheirErrors) {
#if defined(KOVA_SANITIZED_BUILD)
  // A calibration and 1,000 simulated years: a second optimised, a minute
  // under a sanitizer. The optimised builds (gcc and clang) run it; the
  // sanitizers see the same code in the other calibration tests.
  GTEST_SKIP() << "a statistical test of a calibration, run in the optimised builds";
#endif
  RunDirectory dir("fitted-within-errors");
  const ObservedSeries observed = synthetic(Truth{}, 4, 11);
  dir.write("obs.csv", csvOf(observed));
  const ToolRun r = initFitted(dir, "10");
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path at = dir.path() / "station";
  constexpr double kRunYears = 1000, kCalibrationYears = 300;
  const ObservedSeries generated = simulateStation(
      {(at / "STATION.SIT").string(), (at / "STATION.STA").string(), (at / "STATION.WND").string()},
      static_cast<int>(kRunYears), Realization{3, StreamFamily::kPcg32});
  const MonthlySummary o = summarizeMonthly(observed), g = summarizeMonthly(generated);
  const StatisticErrors e = observedErrors(observed), ge = observedErrors(generated);
  const double runsNoise = 3.0 * std::sqrt(1.0 + kRunYears / kCalibrationYears);  // in the run's errors
  struct Field {
    const char* what;
    MonthlyField MonthlySummary::*field;
    std::array<double, 12> StatisticErrors::*error;
  } fields[] = {{"wet days", &MonthlySummary::DAYP, &StatisticErrors::wetDays},
                {"PW/W", &MonthlySummary::PWW, &StatisticErrors::pww},
                {"TMX", &MonthlySummary::TMX, &StatisticErrors::tmx},
                {"TMN", &MonthlySummary::TMN, &StatisticErrors::tmn},
                {"SDMX", &MonthlySummary::SDMX, &StatisticErrors::sdmx},
                {"SDMN", &MonthlySummary::SDMN, &StatisticErrors::sdmn}};
  int beyondHalf = 0;  // months the generated weather leaves more than half an error away
  for (const Field& f : fields)
    for (int m = 1; m <= 12; ++m) {
      const size_t k = static_cast<size_t>(m - 1);
      ASSERT_TRUE((o.*f.field)[m] && (g.*f.field)[m]) << f.what << " month " << m;
      const double miss = std::fabs(static_cast<double>(*(g.*f.field)[m]) - static_cast<double>(*(o.*f.field)[m]));
      const double error = (e.*f.error)[k];
      EXPECT_LE(miss, error + runsNoise * (ge.*f.error)[k])
          << f.what << " month " << m << ": error " << error << ", the run's " << (ge.*f.error)[k];
      beyondHalf += miss > 0.5 * error ? 1 : 0;
    }
  // Without the shrinkage the calibration would give every month back:
  // some must be left toward the cycle.
  EXPECT_GT(beyondHalf, 6);
}

// Split sample: 32 years of kova's own weather at a known station (the
// uncalibrated Seattle example), on realizations nothing else here uses.
// Calibrated on the first 16 years, the fitted station's generated weather
// (2000 years, so that its own noise is small) must be closer to the last 16
// years than the first 16 years' observations are. Closer: the squared RMS
// over the months of the differences of wet days and precipitation
// (relative) and of Tmax and Tmin, each over the first half's, averaged over
// the four statistics and four records. With halves of 16 years the gain
// is modest and one record can miss on one statistic, so the property is
// taken over several; a calibration that fitted each month of its half to
// within 1% would give that half back, a ratio near 1 (and above, with the
// simulation's noise).
TEST(FittedModel, CalibrationOnOneHalfGeneralisesToTheOther) {
#if defined(KOVA_SANITIZED_BUILD)
  // Four calibrations and 8,000 simulated years: half a minute optimised,
  // many minutes under a sanitizer. The optimised builds (gcc and clang) run
  // it; the sanitizers see the same code in the other calibration tests.
  GTEST_SKIP() << "a statistical test of four calibrations, run in the optimised builds";
#endif
  struct Distance {
    const char* what;
    MonthlyField MonthlySummary::*field;
    bool relative;
  };
  const Distance distances[] = {{"wet days", &MonthlySummary::DAYP, true},
                                {"precipitation", &MonthlySummary::PRCP, true},
                                {"Tmax", &MonthlySummary::TMX, false},
                                {"Tmin", &MonthlySummary::TMN, false}};
  double sum = 0;
  int terms = 0;
  for (const int record : {77, 101, 202, 303}) {
    RunDirectory dir("fitted-split-" + std::to_string(record));
    dir.copyFrom(fs::path(KOVA_EXAMPLES_DIR) / "seattle-uncalibrated");
    const std::string at = dir.path().string() + "/";
    const ObservedSeries series = simulateStation({at + "SEATTLE.SIT", at + "SEATTLE.STA", at + "SEATTLE.WND"}, 32,
                                                  Realization{record, StreamFamily::kPcg32});
    ObservedSeries first = series, second = series;
    const int split = series.days.front().date.year + 16;
    std::erase_if(first.days, [&](const ObservedDay& d) { return d.date.year >= split; });
    std::erase_if(second.days, [&](const ObservedDay& d) { return d.date.year < split; });
    dir.write("obs.csv", csvOf(first));
    const ToolRun r = runTool({"init", (dir.path() / "station").string(), "--observed",
                               (dir.path() / "obs.csv").string(), "--name", "SPLIT", "--latitude", "47.4",
                               "--longitude", "-122.3", "--elevation", "130", "--years", "300", "--model", "fitted",
                               "--calibration-years", "2000"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("treats a residual within its observed standard error as met"), std::string::npos) << r.out;
    const fs::path station = dir.path() / "station";
    const MonthlySummary generated = summarizeMonthly(simulateStation(
        {(station / "STATION.SIT").string(), (station / "STATION.STA").string(), (station / "STATION.WND").string()},
        2000, Realization{3, StreamFamily::kPcg32}));
    const MonthlySummary a = summarizeMonthly(first), b = summarizeMonthly(second);
    for (const Distance& d : distances) {
      auto squaredRms = [&](const MonthlySummary& x) {
        double squares = 0;
        for (int m = 1; m <= 12; ++m) {
          const double reference = static_cast<double>(*(b.*d.field)[m]);
          const double diff = static_cast<double>(*(x.*d.field)[m]) - reference;
          squares += d.relative ? diff * diff / (reference * reference) : diff * diff;
        }
        return squares / 12.0;
      };
      const double ratio = squaredRms(generated) / squaredRms(a);
      std::printf("split sample, record %d, %s: RMS generated - second half %.4f, first half - second half %.4f\n",
                  record, d.what, std::sqrt(squaredRms(generated)), std::sqrt(squaredRms(a)));
      sum += ratio, ++terms;
    }
  }
  EXPECT_LT(sum / terms, 0.95) << "mean squared ratio " << sum / terms;
}

}  // namespace
}  // namespace kova::stats

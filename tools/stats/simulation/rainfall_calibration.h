#pragma once

#include <array>
#include <string>
#include <vector>

#include "records/station_occurrence_model.h"
#include "records/station_rainfall_model.h"
#include "tools/stats/analysis/monthly_summary.h"
#include "tools/stats/series/observed_series.h"
#include "tools/stats/simulation/calibration.h"

namespace kova::stats {

// The rainfall targets of the fitted station model by season, as compare
// measures them (rainfall_statistics.h): the wet-day amounts' SD, p90 and
// p99 (5 %), the wet and dry spells' p90 and p99 (10 %) and the share of
// 1-day dry spells (3 points), each met within its tolerance or within the
// observed value's standard error where that is wider. A target the record
// is too short to estimate (a spell p99 of four years' spells) is met as
// compare meets it, by its block percentile, with the blocks' SD as its
// error, and aimed at with the blocks' median: the observed value is one
// such block, not the long-run quantile.
enum class RainfallTargetKind { kAmountSd, kAmountP90, kAmountP99, kWetP90, kWetP99, kDryP90, kDryP99, kDryShareOfOne };
inline constexpr int kRainfallTargetKinds = 8;

struct RainfallTarget {
  RainfallTargetKind kind = RainfallTargetKind::kAmountSd;
  int season = 0;  // 0 DJF .. 3 SON
  double observed = 0, error = 0, generated = 0;
  double tolerance = 0, allowed = 0;  // the tolerance's miss, and the wider of it and the error
  bool met = false;
  bool tooShort = false;       // judged by the block percentile; error is the blocks' SD
  double blockPercentile = 0;  // of the observed value among the generated blocks
  // What the steps aim with: the generated value, but for a spell quantile
  // the one of the lengths' distribution function interpolated between
  // whole days, which moves with the parameters where whole days jump.
  double steering = 0;
};

// The targets of a generated series against the observed one, season by
// season in the order of RainfallTargetKind; a target compare cannot
// measure (no spell of the kind in a season) is left out.
std::vector<RainfallTarget> measureRainfallTargets(const ObservedSeries& observed, const ObservedSeries& generated);
const char* rainfallTargetName(RainfallTargetKind kind);

// The fitted rainfall's parameters that the calibration loop adjusts with
// the statistics file, so that the rainfall targets above are met as the
// monthly ones are.
//
// The statistics are those of a day-by-day simulation, not functions one
// can write down: so each step is one of iterative bias correction, as in
// indirect inference (Gourieroux, Monfort and Renault 1993, Indirect
// inference, J. Applied Econometrics 8, S85-S118), with a closed-form
// auxiliary model. For each target the auxiliary model gives the value
// a(theta) of the season's own distribution or chain; the simulation says
// how far the generated weather is from the observed; the step aims a at
// a(theta_n) (observed / generated)^gain and solves for theta by weighted
// least squares on the log values, each weighted by its allowed miss and
// counted only beyond a quarter of it (a goal-attainment form: a target well
// inside its allowance does not pull against the missed ones). A
// season whose targets of a kind are all met is left as fitted: the
// targets are known only to their standard errors, and moving a met
// season would fit the record's noise.
//
// Amounts: the auxiliary values are the distribution's SD, p90 and p99
// over its mean (in the units of station_rainfall_model.h, where the
// generator divides every draw by the mean, so the monthly precipitation
// stays the statistics file's). The adjusted shape is two parameters: the
// mixed exponential's weight and ratio of means (its mean kept), the
// gamma body's tail above the threshold (GPD scale and shape; body,
// threshold and tail share kept).
//
// Spells: the season's chain with its mean PW/D and PW/W (of the
// statistics being simulated) and the occurrence log odds ratios
// (occurrence_order.h): a dry spell ends after its first day with q1(PW/D)
// and after each later one with q0(PW/D); a wet spell goes on after its
// first day with q0(PW/W) and after each later one with q1(PW/W). Its
// quantiles are those of that distribution of whole days, its distribution
// function interpolated between them as the generated spells' are
// (interpolatedLengthQuantile), so that a step has a slope where whole
// days have none. The dry targets move the log odds
// ratio after a dry day (the order becomes hybrid when it was first), the
// wet ones that after a wet day (second order). The term keeps PW/D and
// PW/W on average, so the wet days and PW/W of the loop still hold.
class RainfallCalibration final : public CalibrationCompanion {
 public:
  // `alternatives`: each season's other fitted amount distributions (the
  // candidates init did not choose), which a step takes instead when they
  // come nearer the season's missed amount targets: the mixed exponential
  // cannot have a tail lighter than an exponential's.
  RainfallCalibration(const ObservedSeries& observed, const StationRainfallModel& amounts,
                      const StationOccurrenceModel& occurrence,
                      const std::array<std::vector<RainfallAmounts>, 4>& alternatives = {});

  bool measure(const ObservedSeries& generated, const MonthlySummary& simulated) override;
  void step(double gain) override;
  void remember(int limit) override;
  void useAverage() override;
  std::vector<std::string> missed() const override;

  const StationRainfallModel& amounts() const { return amounts_; }
  const StationOccurrenceModel& occurrence() const { return occurrence_; }
  // The targets of the first and of the last simulation measured.
  const std::vector<RainfallTarget>& first() const { return first_; }
  const std::vector<RainfallTarget>& last() const { return last_; }
  // Where the parameters differ from the fit's.
  bool changed() const;

 private:
  const ObservedSeries& observed_;
  StationRainfallModel amounts_, fittedAmounts_;
  StationOccurrenceModel occurrence_, fittedOccurrence_;
  std::array<std::vector<RainfallAmounts>, 4> alternatives_;
  std::array<double, 4> pwd_{}, pww_{};  // of the last simulated statistics, by season
  std::vector<RainfallTarget> first_, last_;
  bool measured_ = false;
  std::vector<std::pair<StationRainfallModel, StationOccurrenceModel>> recent_;
};

// The auxiliary values of the comment above, exposed for the tests: the
// distribution's SD, p90 and p99 over its mean; a season's spell quantile
// at p, and the share of 1-day dry spells in percent.
std::array<double, 3> amountShape(const RainfallAmounts& amounts);
double spellQuantile(bool wet, double firstOrder, double logOddsRatio, double p);
double dryShareOfOne(double pwd, double logOddsRatio);
// The quantile at p of whole-day lengths with the distribution function
// taken as linear between L - 1/2 and L + 1/2 (F(L) reached at L + 1/2), so
// that it rounds to the type-7 sample quantile of many spells.
double interpolatedLengthQuantile(const std::vector<int>& lengths, double p);

// The table init prints: each target's observed value, standard error and
// allowed miss, and the generated value before and after the calibration.
std::string formatRainfallTargets(const std::vector<RainfallTarget>& before, const std::vector<RainfallTarget>& after);

}  // namespace kova::stats

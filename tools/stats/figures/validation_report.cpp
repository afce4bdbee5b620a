#include "tools/stats/figures/validation_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "tools/stats/analysis/monthly_summary.h"

namespace kova::stats {

namespace {

constexpr double kSignificance = 0.05;

std::string number(std::optional<double> value, int width, int decimals) {
  if (!value) return std::string(static_cast<size_t>(width), ' ');
  char text[48];
  std::snprintf(text, sizeof text, "%*.*f", width, decimals, *value);
  return text;
}

std::string count(long n, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*ld", width, n);
  return text;
}

std::string right(const std::string& text, int width) {
  return text.size() >= static_cast<size_t>(width) ? text : std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

std::string left(std::string text, int width) {
  text.resize(std::max(text.size(), static_cast<size_t>(width)), ' ');
  return text;
}

// A p-value in 9 columns: three decimals, "<0.001" below, and a star when
// it falls below the significance level.
std::string pValue(std::optional<double> p) {
  if (!p) return std::string(9, ' ');
  std::string text = *p < 0.001 ? "<0.001" : number(*p, 0, 3);
  return right(text, 8) + (*p < kSignificance ? "*" : " ");
}

// "  --- text ---" filling `width` columns, for a heading over a group.
std::string banner(const std::string& text, int width) {
  const int dashes = width - 2 - static_cast<int>(text.size()) - 2;
  const int before = std::max(1, dashes / 2), after = std::max(1, dashes - dashes / 2);
  return "  " + std::string(static_cast<size_t>(before), '-') + " " + text + " " +
         std::string(static_cast<size_t>(after), '-');
}

std::string trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

const char* rowName(int row) { return row == kYearRow ? "YR" : monthName(row); }

std::optional<double> statistic(const std::optional<TestResult>& t) {
  return t ? std::optional<double>(t->statistic) : std::nullopt;
}
std::optional<double> probability(const std::optional<TestResult>& t) {
  return t ? std::optional<double>(t->pValue) : std::nullopt;
}

std::optional<double> standardDeviation(const SampleMoments& m) {
  return m.n >= 2 ? std::optional<double>(std::sqrt(m.variance)) : std::nullopt;
}
std::optional<double> mean(const SampleMoments& m) { return m.n >= 1 ? std::optional<double>(m.mean) : std::nullopt; }

// Length classes of the spell frequency table: single lengths to ten days,
// then wider classes; the last is open.
struct LengthClass {
  int from, to;
  std::string label;
};
const std::vector<LengthClass>& lengthClasses() {
  static const std::vector<LengthClass> classes = [] {
    std::vector<LengthClass> c;
    for (int n = 1; n <= 10; ++n) c.push_back({n, n, std::to_string(n)});
    c.push_back({11, 15, "11-15"});
    c.push_back({16, 20, "16-20"});
    c.push_back({21, 30, "21-30"});
    c.push_back({31, 1 << 30, "31+"});
    return c;
  }();
  return classes;
}

// The Kaplan-Meier percent of the spells whose length is in class c.
std::optional<double> percentIn(const SpellDistribution& lengths, const LengthClass& c) {
  if (lengths.spells == 0) return std::nullopt;
  double p = 0.0;
  for (int length = c.from; length <= std::min(c.to, lengths.longest()); ++length)
    p += lengths.probability[static_cast<size_t>(length)];
  return 100.0 * p;
}

void spellSection(std::string& out, const ValidationResults& r) {
  out += "\nSPELLS\n"
         "A wet day has at least 0.1 mm. A spell is a run of wet (or dry) days; it runs on\n"
         "across month and year ends and belongs to the season of its first day. A spell\n"
         "cut by a missing day or the end of a series is censored: it lasted at least as\n"
         "long as it was seen (observed " +
         std::to_string(r.observedSpellsCensored) + ", generated " + std::to_string(r.generatedSpellsCensored) +
         "). Mean, sd and the length tables are of the\n"
         "Kaplan-Meier estimate of the length distribution, which takes censored spells in.\n"
         "A spell whose first day is not seen (after a missing day, or at the start) is left\n"
         "out: observed " +
         std::to_string(r.observedSpellsLeftOut) + ", generated " + std::to_string(r.generatedSpellsLeftOut) +
         ". KS: two-sample Kolmogorov-Smirnov test of the\n"
         "length distributions, the complete spells as sample sizes; * p < 0.05.\n";
  {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Mean lengths from the day-to-day transitions (1 / P(dry | wet), 1 / P(wet | dry);\n"
                  "pairs with a missing day skipped): observed wet %.2f, dry %.2f; generated wet %.2f,\n"
                  "dry %.2f days.\n",
                  r.observedChain.wet, r.observedChain.dry, r.generatedChain.wet, r.generatedChain.dry);
    out += text;
  }
  for (const auto& [calendar, side] : {std::pair{r.observedCalendar, "observed"}, {r.generatedCalendar, "generated"}})
    if (calendar == SeriesCalendar::kNoLeapDays)
      out += std::string("The ") + side +
             " series has no 29 February in its leap years: 1 March follows\n"
             "28 February and every year has 365 days.\n";
  for (int wet = 1; wet >= 0; --wet) {
    const auto& rows = r.spells[static_cast<size_t>(wet)];
    out += std::string("\n") + (wet ? "Wet" : "Dry") + " spells, days\n";
    out += trimmed(std::string(8, ' ') + banner("observed", 34) + banner("generated", 34) + banner("KS test", 18));
    out += trimmed("period  " + right("count", 10) + right("mean", 8) + right("sd", 8) + right("longest", 8) +
                   right("count", 10) + right("mean", 8) + right("sd", 8) + right("longest", 8) + right("D", 10) +
                   right("p", 8));
    for (int p = 0; p < kPeriods; ++p) {
      const SpellComparison& c = rows[static_cast<size_t>(p)];
      std::string line = left(periodName(p), 8);
      for (const SpellStatistics* s : {&c.observed, &c.generated}) {
        line += count(s->count, 10);
        line += s->count > 0 ? number(s->mean, 8, 2) : std::string(8, ' ');
        line += number(s->standardDeviation, 8, 2);
        line += s->count > 0 ? count(s->longest, 8) : std::string(8, ' ');
      }
      line += number(statistic(c.ks), 10, 3) + pValue(probability(c.ks));
      out += trimmed(line);
    }
  }
  for (int wet = 1; wet >= 0; --wet) {
    const auto& rows = r.spells[static_cast<size_t>(wet)];
    out += std::string("\n") + (wet ? "Wet" : "Dry") + "-spell lengths, percent of the period's spells\n";
    std::string head = "days    ";
    for (int p = 0; p < kPeriods; ++p)
      head += right(std::string(periodName(p)) + " obs", 9) + right(std::string(periodName(p)) + " gen", 9);
    out += trimmed(head);
    for (const LengthClass& c : lengthClasses()) {
      std::string line = left(c.label, 8);
      for (int p = 0; p < kPeriods; ++p) {
        const SpellComparison& s = rows[static_cast<size_t>(p)];
        line += number(percentIn(s.observedLengths, c), 9, 1);
        line += number(percentIn(s.generatedLengths, c), 9, 1);
      }
      out += trimmed(line);
    }
  }
}

void distributionSection(std::string& out, const ValidationResults& r) {
  out += "\nDISTRIBUTIONS BY MONTH\n"
         "Two-sample Kolmogorov-Smirnov tests of the daily values, observed against generated:\n"
         "D is the largest gap between the two distribution functions, p its asymptotic\n"
         "p-value; * p < 0.05. YR pools every month.\n\n";
  out += trimmed(std::string(6, ' ') + banner("wet-day amounts", 19) + banner("daily maximum", 19) +
                 banner("daily minimum", 19));
  out += trimmed("month " + right("D", 10) + right("p", 8) + " " + right("D", 10) + right("p", 8) + " " +
                 right("D", 10) + right("p", 8));
  for (int row = 1; row <= kYearRow; ++row) {
    const DistributionTests& d = r.distributions[static_cast<size_t>(row - 1)];
    std::string line = left(rowName(row), 6);
    for (const KsComparison* k : {&d.wetAmounts, &d.tmax, &d.tmin})
      line += number(statistic(k->test), 10, 3) + pValue(probability(k->test));
    out += trimmed(line);
  }
}

void momentSection(std::string& out, const ValidationResults& r) {
  out += "\nMEANS AND VARIANCES\n"
         "Welch t-test of the means and F-test of the variances, each with its two-sided\n"
         "p-value; * p < 0.05. t uses generated - observed; F = generated variance / observed\n"
         "variance. Temperatures: every day of the month over all years (YR: every day).\n"
         "Totals: complete months and years only.\n";
  for (const MomentTable& table : r.moments) {
    out += "\n" + table.label + "  " + table.description + "\n";
    out += trimmed("month " + right("n obs", 7) + right("n gen", 8) + right("mean obs", 10) + right("mean gen", 10) +
                   right("t", 8) + right("p", 8) + " " + right("sd obs", 9) + right("sd gen", 10) + right("F", 8) +
                   right("p", 8));
    for (int row = 1; row <= kYearRow; ++row) {
      const MomentComparison& c = table.rows[static_cast<size_t>(row - 1)];
      std::string line = left(rowName(row), 6) + count(c.observed.n, 7) + count(c.generated.n, 8);
      line += number(mean(c.observed), 10, table.decimals) + number(mean(c.generated), 10, table.decimals);
      std::optional<TestResult> t;
      if (c.t) t = *c.t;
      line += number(statistic(t), 8, 2) + pValue(probability(t));
      line += number(standardDeviation(c.observed), 9, table.decimals) +
              number(standardDeviation(c.generated), 10, table.decimals);
      line += number(statistic(c.f), 8, 2) + pValue(probability(c.f));
      out += trimmed(line);
    }
  }
}

void interannualSection(std::string& out, const ValidationResults& r) {
  const MomentTable* totals = nullptr;
  for (const MomentTable& t : r.moments)
    if (t.label == "PRCP") totals = &t;
  if (totals == nullptr) return;
  out += "\nINTER-ANNUAL VARIABILITY OF PRECIPITATION\n"
         "Standard deviation from year to year of the monthly and annual totals, mm\n"
         "(complete months and years; ratio = generated / observed).\n\n";
  std::string head = "            ";
  for (int row = 1; row <= kYearRow; ++row) head += right(rowName(row), 7);
  out += trimmed(head);
  std::string lines[3] = {"observed    ", "generated   ", "ratio       "};
  int lower = 0, months = 0;
  for (int row = 1; row <= kYearRow; ++row) {
    const MomentComparison& c = totals->rows[static_cast<size_t>(row - 1)];
    std::optional<double> a = standardDeviation(c.observed), b = standardDeviation(c.generated);
    lines[0] += number(a, 7, 1);
    lines[1] += number(b, 7, 1);
    std::optional<double> ratio;
    if (a && b && *a > 0.0) ratio = *b / *a;
    lines[2] += number(ratio, 7, 2);
    if (row < kYearRow && ratio) {
      ++months;
      lower += *ratio < 1.0 ? 1 : 0;
    }
  }
  for (const std::string& line : lines) out += trimmed(line);
  const MomentComparison& year = totals->rows[static_cast<size_t>(kYearRow - 1)];
  std::optional<double> a = standardDeviation(year.observed), b = standardDeviation(year.generated);
  out += "\nThe generated year-to-year spread is below the observed in " + std::to_string(lower) + " of " +
         std::to_string(months) + " months.\n";
  if (a && b && *a > 0.0) {
    out += "For annual totals it is " + number(100.0 * *b / *a, 0, 0) + "% of the observed (" + number(*b, 0, 1) +
           " against " + number(*a, 0, 1) + " mm).\n";
  } else {
    out += "Annual totals need two complete years on each side.\n";
  }
  out += "The observed values rest on " + std::to_string(r.observedCompleteYears) +
         " complete years.\n"
         "A daily generator driven by monthly statistics that stay the same from year\n"
         "to year tends to give too little year-to-year variation.\n";
}

void extremesSection(std::string& out, const ValidationResults& r) {
  out += "\nANNUAL MAXIMA OF DAILY PRECIPITATION\n"
         "Largest daily amount of each complete year; Gumbel distribution fitted by the\n"
         "method of moments; return levels beyond the number of years are extrapolated.\n\n";
  out += "                                observed  generated\n";
  auto row = [&](const std::string& label, std::optional<double> a, std::optional<double> b, int decimals) {
    out += trimmed(left(label, 30) + number(a, 10, decimals) + number(b, 11, decimals));
  };
  const AnnualMaxima& a = r.observedMaxima;
  const AnnualMaxima& b = r.generatedMaxima;
  row("complete years", static_cast<double>(a.maxima.size()), static_cast<double>(b.maxima.size()), 0);
  SampleMoments ma = sampleMoments(a.maxima), mb = sampleMoments(b.maxima);
  row("mean annual maximum, mm", mean(ma), mean(mb), 1);
  row("sd of annual maxima, mm", standardDeviation(ma), standardDeviation(mb), 1);
  row("largest daily amount, mm", a.largestDaily, b.largestDaily, 1);
  auto location = [](const AnnualMaxima& m) {
    return m.fit ? std::optional<double>(m.fit->location) : std::nullopt;
  };
  auto scale = [](const AnnualMaxima& m) { return m.fit ? std::optional<double>(m.fit->scale) : std::nullopt; };
  row("Gumbel location, mm", location(a), location(b), 1);
  row("Gumbel scale, mm", scale(a), scale(b), 1);
  for (double years : kReturnPeriods) {
    auto level = [&](const AnnualMaxima& m) {
      return m.fit ? std::optional<double>(gumbelReturnLevel(*m.fit, years)) : std::nullopt;
    };
    row(number(years, 0, 0) + "-year return level, mm", level(a), level(b), 1);
  }
}

std::string csvNumber(std::optional<double> v, const char* format = "%.4f") {
  if (!v) return "";
  char text[48];
  std::snprintf(text, sizeof text, format, *v);
  return text;
}

std::optional<double> difference(std::optional<double> a, std::optional<double> b) {
  return a && b ? std::optional<double>(*b - *a) : std::nullopt;
}

void csvRow(std::string& out, const std::string& table, const std::string& quantity, const std::string& period,
            std::optional<double> a, std::optional<double> b, std::optional<double> stat = std::nullopt,
            std::optional<double> p = std::nullopt, bool withDifference = true) {
  out += table + "," + quantity + "," + period + "," + csvNumber(a) + "," + csvNumber(b) + "," +
         (withDifference ? csvNumber(difference(a, b)) : "") + "," + csvNumber(stat) + "," +
         csvNumber(p, "%.6g") + "\n";
}

std::optional<double> spellMean(const SpellStatistics& s) {
  return s.count > 0 ? std::optional<double>(s.mean) : std::nullopt;
}
std::optional<double> spellLongest(const SpellStatistics& s) {
  return s.count > 0 ? std::optional<double>(s.longest) : std::nullopt;
}

}  // namespace

std::string formatValidationReport(const ValidationResults& results) {
  std::string out;
  spellSection(out, results);
  distributionSection(out, results);
  momentSection(out, results);
  interannualSection(out, results);
  extremesSection(out, results);
  return out;
}

std::string formatValidationCsvRows(const ValidationResults& r) {
  std::string out;
  for (int wet = 1; wet >= 0; --wet) {
    const std::string kind = wet ? "wet" : "dry";
    for (int p = 0; p < kPeriods; ++p) {
      const SpellComparison& c = r.spells[static_cast<size_t>(wet)][static_cast<size_t>(p)];
      const std::string period = periodName(p);
      csvRow(out, "spells", kind + "_count", period, static_cast<double>(c.observed.count),
             static_cast<double>(c.generated.count));
      csvRow(out, "spells", kind + "_censored", period, static_cast<double>(c.observed.censored),
             static_cast<double>(c.generated.censored));
      csvRow(out, "spells", kind + "_mean", period, spellMean(c.observed), spellMean(c.generated));
      csvRow(out, "spells", kind + "_sd", period, c.observed.standardDeviation, c.generated.standardDeviation);
      csvRow(out, "spells", kind + "_longest", period, spellLongest(c.observed), spellLongest(c.generated));
    }
    auto chainMean = [wet](const SpellLengths& l) {
      const long ends = wet ? l.wetSpells : l.drySpells;
      return ends > 0 ? std::optional<double>(wet ? l.wet : l.dry) : std::nullopt;
    };
    csvRow(out, "spells", kind + "_chain_mean", "YR", chainMean(r.observedChain), chainMean(r.generatedChain));
  }
  for (int wet = 1; wet >= 0; --wet) {
    const std::string kind = wet ? "wet" : "dry";
    for (int p = 0; p < kPeriods; ++p) {
      const SpellComparison& c = r.spells[static_cast<size_t>(wet)][static_cast<size_t>(p)];
      int longest = std::max(c.observed.longest, c.generated.longest);
      for (int length = 1; length <= longest; ++length) {
        LengthClass one{length, length, ""};
        csvRow(out, "spell_frequency", kind + "_" + std::to_string(length), periodName(p),
               percentIn(c.observedLengths, one), percentIn(c.generatedLengths, one));
      }
    }
  }
  for (int wet = 1; wet >= 0; --wet)
    for (int p = 0; p < kPeriods; ++p) {
      const SpellComparison& c = r.spells[static_cast<size_t>(wet)][static_cast<size_t>(p)];
      csvRow(out, "ks_test", std::string(wet ? "wet" : "dry") + "_spell_length", periodName(p),
             static_cast<double>(c.observed.count), static_cast<double>(c.generated.count), statistic(c.ks),
             probability(c.ks), false);
    }
  for (int row = 1; row <= kYearRow; ++row) {
    const DistributionTests& d = r.distributions[static_cast<size_t>(row - 1)];
    struct Named {
      const char* name;
      const KsComparison* ks;
    } tests[] = {{"wet_day_amount", &d.wetAmounts}, {"tmax", &d.tmax}, {"tmin", &d.tmin}};
    for (const Named& t : tests)
      csvRow(out, "ks_test", t.name, rowName(row), static_cast<double>(t.ks->observedCount),
             static_cast<double>(t.ks->generatedCount), statistic(t.ks->test), probability(t.ks->test), false);
  }
  for (const MomentTable& table : r.moments)
    for (int row = 1; row <= kYearRow; ++row) {
      const MomentComparison& c = table.rows[static_cast<size_t>(row - 1)];
      std::optional<TestResult> t;
      if (c.t) t = *c.t;
      csvRow(out, "t_test", table.label, rowName(row), mean(c.observed), mean(c.generated), statistic(t),
             probability(t));
    }
  for (const MomentTable& table : r.moments)
    for (int row = 1; row <= kYearRow; ++row) {
      const MomentComparison& c = table.rows[static_cast<size_t>(row - 1)];
      csvRow(out, "f_test", table.label, rowName(row), standardDeviation(c.observed),
             standardDeviation(c.generated), statistic(c.f), probability(c.f));
    }
  const AnnualMaxima& a = r.observedMaxima;
  const AnnualMaxima& b = r.generatedMaxima;
  SampleMoments ma = sampleMoments(a.maxima), mb = sampleMoments(b.maxima);
  csvRow(out, "annual_maxima", "complete_years", "YR", static_cast<double>(a.maxima.size()),
         static_cast<double>(b.maxima.size()));
  csvRow(out, "annual_maxima", "mean", "YR", mean(ma), mean(mb));
  csvRow(out, "annual_maxima", "sd", "YR", standardDeviation(ma), standardDeviation(mb));
  csvRow(out, "annual_maxima", "largest_daily", "YR", a.largestDaily, b.largestDaily);
  auto fitted = [](const AnnualMaxima& m, auto f) {
    return m.fit ? std::optional<double>(f(*m.fit)) : std::nullopt;
  };
  csvRow(out, "annual_maxima", "gumbel_location", "YR", fitted(a, [](const GumbelFit& g) { return g.location; }),
         fitted(b, [](const GumbelFit& g) { return g.location; }));
  csvRow(out, "annual_maxima", "gumbel_scale", "YR", fitted(a, [](const GumbelFit& g) { return g.scale; }),
         fitted(b, [](const GumbelFit& g) { return g.scale; }));
  for (double years : kReturnPeriods) {
    auto level = [years](const GumbelFit& g) { return gumbelReturnLevel(g, years); };
    csvRow(out, "annual_maxima", "return_level_" + number(years, 0, 0), "YR", fitted(a, level), fitted(b, level));
  }
  return out;
}

}  // namespace kova::stats

#include "tools/stats/analysis/comparison.h"

#include <cstdio>
#include <iterator>

namespace kova::stats {

namespace {

std::optional<float> yearValue(const MonthlyField& field, bool sum) {
  float total = 0.0f;
  for (int m = 1; m <= 12; ++m) {
    if (!field[m]) return std::nullopt;
    total += *field[m];
  }
  return sum ? total : total / 12.0f;
}

std::optional<float> valueAt(const MonthlyField& field, int month, bool annualIsSum) {
  return month == 13 ? yearValue(field, annualIsSum) : field[month];
}

std::string number(std::optional<float> value, int width, int decimals) {
  if (!value) return std::string(static_cast<size_t>(width), ' ');
  char text[32];
  std::snprintf(text, sizeof text, "%*.*f", width, decimals, static_cast<double>(*value));
  return text;
}

const char* columnName(int month) { return month == 13 ? "YR" : monthName(month); }

}  // namespace

std::optional<float> ComparedQuantity::observedAt(int month) const { return valueAt(observed, month, annualIsSum); }
std::optional<float> ComparedQuantity::generatedAt(int month) const { return valueAt(generated, month, annualIsSum); }
std::optional<float> ComparedQuantity::differenceAt(int month) const {
  std::optional<float> o = observedAt(month), g = generatedAt(month);
  if (!o || !g) return std::nullopt;
  return *g - *o;
}

std::vector<ComparedQuantity> compareSummaries(const MonthlySummary& o, const MonthlySummary& g) {
  auto q = [](const char* label, const char* description, bool sum, int decimals, const MonthlyField& a,
              const MonthlyField& b) { return ComparedQuantity{label, description, sum, decimals, a, b}; };
  return {
      q("TMX", "mean daily maximum temperature, C", false, 2, o.TMX, g.TMX),
      q("TMN", "mean daily minimum temperature, C", false, 2, o.TMN, g.TMN),
      q("SDMX", "standard deviation of daily maximum, C", false, 2, o.SDMX, g.SDMX),
      q("SDMN", "standard deviation of daily minimum, C", false, 2, o.SDMN, g.SDMN),
      q("PRCP", "mean monthly precipitation, mm", true, 1, o.PRCP, g.PRCP),
      q("SDRF", "standard deviation of wet-day amounts, mm", false, 2, o.SDRF, g.SDRF),
      q("SKRF", "skew of wet-day amounts", false, 2, o.SKRF, g.SKRF),
      q("PW/D", "probability of a wet day after a dry day", false, 3, o.PWD, g.PWD),
      q("PW/W", "probability of a wet day after a wet day", false, 3, o.PWW, g.PWW),
      q("DAYP", "mean number of wet days", true, 2, o.DAYP, g.DAYP),
      q("WSPD", "mean wind speed, m/s", false, 2, o.WSPD, g.WSPD),
  };
}

std::string formatComparisonTable(const std::vector<ComparedQuantity>& quantities, const std::string& observedName,
                                  const std::string& generatedName) {
  constexpr int kWidth = 8;
  std::string out = "observed:  " + observedName + "\ngenerated: " + generatedName +
                    "\ndifference: generated - observed; YR: mean of the months (PRCP, DAYP: sum)\n";
  for (const ComparedQuantity& q : quantities) {
    out += "\n" + q.label + "  " + q.description + "\n" + std::string(12, ' ');
    for (int m = 1; m <= 13; ++m) {
      std::string name = columnName(m);
      out += std::string(static_cast<size_t>(kWidth) - name.size(), ' ') + name;
    }
    out += "\n";
    const char* rows[] = {"observed", "generated", "difference"};
    for (int row = 0; row < 3; ++row) {
      std::string line = rows[row];
      line.resize(12, ' ');
      for (int m = 1; m <= 13; ++m) {
        std::optional<float> v = row == 0 ? q.observedAt(m) : row == 1 ? q.generatedAt(m) : q.differenceAt(m);
        line += number(v, kWidth, q.decimals);
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
  }
  return out;
}

std::string formatComparisonCsv(const std::vector<ComparedQuantity>& quantities) {
  std::string out = "table,quantity,period,observed,generated,difference,statistic,p_value\n";
  auto field = [](std::optional<float> v) {
    if (!v) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(*v));
    return std::string(text);
  };
  for (const ComparedQuantity& q : quantities)
    for (int m = 1; m <= 13; ++m)
      out += "monthly," + q.label + "," + columnName(m) + "," + field(q.observedAt(m)) + "," + field(q.generatedAt(m)) + "," +
             field(q.differenceAt(m)) + ",,\n";
  return out;
}

std::string formatObservedCountCsvRows(const MonthlySummary& observed, const MonthlySummary& generated) {
  using Counts = MonthlySummary::ObservedCounts;
  const struct {
    const char* name;
    long Counts::*count;
  } quantities[] = {{"days", &Counts::calendarDays}, {"TMX", &Counts::tmax},     {"TMN", &Counts::tmin},
                    {"PRCP", &Counts::precipitation}, {"SDRF", &Counts::wetDays}, {"PWD", &Counts::transitions},
                    {"RAD", &Counts::radiation},      {"RH", &Counts::humidity},  {"DEWPT", &Counts::dewPoint},
                    {"WSPD", &Counts::wind},          {"DIR", &Counts::directions}};
  std::string out;
  for (size_t k = 0; k < std::size(quantities); ++k) {
    const auto& q = quantities[k];
    bool any = k < 6;
    for (int m = 1; m <= 12; ++m) any = any || observed.counts[m].*q.count > 0 || generated.counts[m].*q.count > 0;
    if (!any) continue;
    for (int m = 1; m <= 12; ++m)
      out += std::string("observed_values,") + q.name + "," + monthName(m) + "," +
             std::to_string(observed.counts[m].*q.count) + "," + std::to_string(generated.counts[m].*q.count) +
             ",,,\n";
  }
  return out;
}

}  // namespace kova::stats
